#include "lib/estado_aplicacion.h"

#include "proteccion/proxy.h"
#include "xray_manager/nucleo.h"

namespace sendal {

void liberar_estado(EstadoAplicacion& estado) {
  std::call_once(estado.liberado, [&] {
    detener_nucleo(estado.conexion, estado.ruta_config);
    restaurar_al_liberar(*estado.proxy, estado.ruta_proxy_anterior);
  });
}

EstadoAplicacion::~EstadoAplicacion() { liberar_estado(*this); }

}  // namespace sendal
