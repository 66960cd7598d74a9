#include "lib/preparar_aplicacion.h"

#include <utility>

#include "proteccion/proxy.h"

namespace sendal {

std::shared_ptr<EstadoAplicacion> preparar_aplicacion(const LeerVariable& variable, std::filesystem::path ruta_nucleo,
                                                      std::ostream& avisos) {
  const auto directorio = directorio_datos(variable);
  // A directory that cannot be created is not reported here: the write at connect time says why.
  (void)crear_directorio_privado(directorio.ruta);
  auto ruta_proxy_anterior = directorio.ruta / "proxy_anterior.json";
  restaurar_al_arrancar(proxy_sistema(), ruta_proxy_anterior, avisos);
  auto ruta_config = directorio.ruta / "config.json";
  return std::make_shared<EstadoAplicacion>(std::move(ruta_nucleo), std::move(ruta_config),
                                            std::move(ruta_proxy_anterior), directorio.origen);
}

}  // namespace sendal
