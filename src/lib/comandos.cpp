#include "lib/comandos.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "ajustes.h"
#include "config/enlace.h"
#include "lib/comandos_conexion.h"
#include "lib/privacidad.h"

namespace sendal {
namespace {

using shell::ArgumentosComando;
using shell::RespuestaComando;

RespuestaComando url_donacion(const ArgumentosComando&) {
  return nlohmann::json(std::string(ajustes::URL_DONACION)).dump();
}

RespuestaComando responder_info_privacidad(const ArgumentosComando&) { return info_privacidad(); }

RespuestaComando validar_enlace(const ArgumentosComando& argumentos) {
  const auto nodo = analizar_enlace(argumentos.at("enlace"));
  if (!nodo) return std::unexpected(texto(nodo.error()));
  return nodo_a_json(*nodo);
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
  return registro;
}

}  // namespace sendal
