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

}  // namespace

shell::RespuestaComando responder_estado(EstadoAplicacion& estado) {
  return estado_a_json(calcular_estado(estado.conexion));
}

shell::RespuestaComando conectar(EstadoAplicacion& estado, std::string_view enlace) {
  auto nodo = analizar_enlace(enlace);
  if (!nodo) return std::unexpected(texto(nodo.error()));
  const auto documento = construir_configuracion(*nodo);
  if (const auto arrancado = iniciar_nucleo(estado.conexion, rutas_nucleo(estado), documento); !arrancado) {
    return std::unexpected(texto(arrancado.error()));
  }
  if (const auto activado = activar_proxy(proxy_sistema(), estado.ruta_proxy_anterior); !activado) {
    detener_nucleo(estado.conexion, estado.ruta_config);
    return std::unexpected(texto(activado.error()));
  }
  // Only a backend that can change the system proxy gets here; Linux's refuses above.
  guardar(estado.conexion.nodo_actual, std::move(*nodo));
  guardar(estado.conexion.inicio_conexion, std::chrono::system_clock::now());
  return responder_estado(estado);
}

shell::RespuestaComando desconectar(EstadoAplicacion& estado) {
  const auto restaurado = restaurar_proxy(proxy_sistema(), estado.ruta_proxy_anterior);
  detener_nucleo(estado.conexion, estado.ruta_config);
  vaciar_registros(estado.conexion);
  if (!restaurado) return std::unexpected(texto(restaurado.error()));
  return responder_estado(estado);
}

}  // namespace sendal
