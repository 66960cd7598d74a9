#include "lib/preparar_aplicacion.h"

#include <utility>

namespace sendal {

std::shared_ptr<EstadoAplicacion> preparar_aplicacion(const LeerVariable& variable, std::filesystem::path ruta_nucleo) {
  const auto directorio = directorio_datos(variable);
  crear_directorio_privado(directorio);
  auto ruta_proxy_anterior = directorio / "proxy_anterior.json";
  auto ruta_config = directorio / "config.json";
  return std::make_shared<EstadoAplicacion>(std::move(ruta_nucleo), std::move(ruta_config),
                                            std::move(ruta_proxy_anterior));
}

}  // namespace sendal
