#include "lib/comandos_conexion.h"

#include <chrono>

#include "config/configuracion.h"
#include "config/enlace.h"
#include "proteccion/proxy.h"
#include "xray_manager/calcular_estado.h"
#include "xray_manager/nucleo.h"

namespace sendal {
namespace {

RutasNucleo rutas_nucleo(const EstadoAplicacion& estado) {
  return {.nucleo = estado.ruta_nucleo, .config = estado.ruta_config};
}

// A broken lock skips the store, as it skips the emptying.
template <class T>
void guardar(Cerrojo<std::optional<T>>& registro, T valor) {
  auto guarda = registro.bloquear();
  if (!guarda.roto()) *guarda = std::move(valor);
}

// An established connection: only a connect whose proxy step succeeded stores its node.
bool hay_conexion(EstadoAplicacion& estado) {
  auto nodo = estado.conexion.nodo_actual.bloquear();
  return !nodo.roto() && nodo->has_value();
}

// A connect while connected stops the earlier core first; when the new one then fails, the system proxy
// would keep pointing at listeners nobody serves. The user's settings go back, and the connection's
// records with the connection. The connect's own failure is what the page shows.
void cerrar_conexion_perdida(EstadoAplicacion& estado) {
  [[maybe_unused]] const auto restaurado = restaurar_proxy(*estado.proxy, estado.ruta_proxy_anterior);
  vaciar_registros(estado.conexion);
}

// The end of a connection: the user's proxy settings back, the core gone, the records empty, whatever
// the restore answered.
std::expected<void, ErrorProxy> terminar_conexion(EstadoAplicacion& estado) {
  auto restaurado = restaurar_proxy(*estado.proxy, estado.ruta_proxy_anterior);
  detener_nucleo(estado.conexion, estado.ruta_config);
  vaciar_registros(estado.conexion);
  return restaurado;
}

}  // namespace

shell::RespuestaComando responder_estado(EstadoAplicacion& estado) {
  // A core that stopped by itself (killed, crashed, out of memory) ends its connection as a disconnect
  // would, so the desktop does not stay pointed at listeners nobody serves. The page learns it from the
  // state, and a failed restore waits in its record for the next try.
  if (hay_conexion(estado) && !nucleo_vivo(estado.conexion)) {
    [[maybe_unused]] const auto terminada = terminar_conexion(estado);
  }
  return estado_a_json(calcular_estado(estado.conexion, estado.ruta_nucleo));
}

shell::RespuestaComando conectar(EstadoAplicacion& estado, std::string_view enlace) {
  auto nodo = analizar_enlace(enlace);
  if (!nodo) return std::unexpected(texto(nodo.error()));
  const auto documento = construir_configuracion(*nodo);
  const bool habia_conexion = hay_conexion(estado);
  if (const auto arrancado = iniciar_nucleo(estado.conexion, rutas_nucleo(estado), documento); !arrancado) {
    if (habia_conexion) cerrar_conexion_perdida(estado);
    return std::unexpected(texto(arrancado.error()));
  }
  if (const auto activado = activar_proxy(*estado.proxy, estado.ruta_proxy_anterior); !activado) {
    detener_nucleo(estado.conexion, estado.ruta_config);
    if (habia_conexion) cerrar_conexion_perdida(estado);
    return std::unexpected(texto(activado.error()));
  }
  // A new core counts from zero: a sample of the one before would make the first rate a guess.
  vaciar(estado.conexion.muestra_anterior);
  guardar(estado.conexion.nodo_actual, std::move(*nodo));
  guardar(estado.conexion.inicio_conexion, std::chrono::system_clock::now());
  return responder_estado(estado);
}

shell::RespuestaComando desconectar(EstadoAplicacion& estado) {
  if (const auto terminada = terminar_conexion(estado); !terminada) return std::unexpected(texto(terminada.error()));
  return responder_estado(estado);
}

}  // namespace sendal
