#include "lib/comandos.h"

#include <malloc.h>

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "ajustes.h"
#include "catalog/cancelacion.h"
#include "catalog/descarga_catalogo.h"
#include "catalog/escritor_catalogo.h"
#include "comun/escribir_json.h"
#include "config/enlace.h"
#include "lib/comandos_conexion.h"
#include "lib/privacidad.h"

namespace sendal {
namespace {

using shell::ArgumentosComando;
using shell::RespuestaComando;

RespuestaComando url_donacion(const ArgumentosComando&) {
  return escribir_arbol(std::string(ajustes::URL_DONACION));
}

RespuestaComando responder_info_privacidad(const ArgumentosComando&) { return info_privacidad(); }

RespuestaComando validar_enlace(const ArgumentosComando& argumentos) {
  const auto nodo = analizar_enlace(argumentos.at("enlace"));
  if (!nodo) return std::unexpected(texto(nodo.error()));
  return nodo_a_json(*nodo);
}

// The maker's mirrors and key, and the trusted roots: the Mozilla set of the build machine plus, in test
// builds, the extra file given when building. The roots are read once, by the catalog lane's preparation
// while the window opens, and kept.
const FuentesCatalogo& fuentes_catalogo() {
  static const FuentesCatalogo fuentes{
      .espejos = ajustes::ESPEJOS,
      .clave_publica_base64 = ajustes::CLAVE_CATALOGO,
      .raices = RaicesConfiables(std::string(ajustes::RAICES_MOZILLA) + "\n" + std::string(ajustes::RAICES_EXTRA))};
  return fuentes;
}

// The allocator keeps the pages of what was freed for its next requests; a large catalog's call frees more
// than its answer takes (the downloaded body, then the records), and the next large block it asks for does
// not fit where those were. Giving those pages back as each is freed keeps the call's peak near what it
// holds. Giving back walks every arena's free memory, which a first call finds full of what the start
// freed, so it is done only where it pays: catalogs of this many nodes and more (some 1 MB of document).
constexpr std::size_t NODOS_CATALOGO_GRANDE = 3000;

RespuestaComando obtener_catalogo(EstadoAplicacion& estado, const Cancelacion& cancelacion) {
  auto catalogo = descargar_catalogo(fuentes_catalogo(), estado.version_aceptada, &cancelacion);
  if (!catalogo) return std::unexpected(texto(catalogo.error()));
  const bool grande = catalogo->nodes.size() >= NODOS_CATALOGO_GRANDE;
  if (grande) ::malloc_trim(0);  // the body
  std::string respuesta = escribir_catalogo(*catalogo);
  catalogo = Catalogo{};
  if (grande) ::malloc_trim(0);  // the records
  return respuesta;
}

}  // namespace

shell::RegistroComandos registro_de_comandos(std::shared_ptr<EstadoAplicacion> estado) {
  shell::RegistroComandos registro;
  registro.registrar({"url_donacion", {}, url_donacion});
  registro.registrar({"info_privacidad", {}, responder_info_privacidad});
  registro.registrar({"validar_enlace", {"enlace"}, validar_enlace});
  registro.registrar({"estado", {}, [estado](const ArgumentosComando&) { return responder_estado(*estado); }});
  registro.registrar({"conectar", {"enlace"}, [estado](const ArgumentosComando& argumentos) {
                        return conectar(*estado, argumentos.at("enlace"));
                      }});
  registro.registrar({"desconectar", {}, [estado](const ArgumentosComando&) { return desconectar(*estado); }});
  // A slow or silent mirror holds up no other command; at closing, a download under way is abandoned.
  // Reading the whole root set takes longer than the rest of a first download of a catalog of usual size,
  // so it is done before the first click.
  auto cancelacion = std::make_shared<Cancelacion>();
  registro.registrar({"obtener_catalogo", {},
                      [estado, cancelacion](const ArgumentosComando&) {
                        return obtener_catalogo(*estado, *cancelacion);
                      },
                      shell::Carril::Propio, [] { static_cast<void>(fuentes_catalogo()); }});
  registro.al_cerrar([cancelacion] { cancelacion->cancelar(); });
  // However the program ends (the window closed, a signal, the display or the session gone), the core
  // stops and the proxy settings come back on the command thread, before the program exits.
  registro.al_terminar([estado] { liberar_estado(*estado); });
  return registro;
}

}  // namespace sendal
