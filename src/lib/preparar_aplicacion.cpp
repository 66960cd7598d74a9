#include "lib/preparar_aplicacion.h"

#include <string_view>
#include <utility>

#include "proteccion/proxy.h"

namespace sendal {

std::shared_ptr<EstadoAplicacion> preparar_aplicacion(const LeerVariable& variable, std::filesystem::path ruta_nucleo,
                                                      std::ostream& avisos) {
  const auto directorio = directorio_datos(variable);
  crear_directorio_privado(directorio);
  auto ruta_proxy_anterior = directorio / "proxy_anterior.json";
  restaurar_al_arrancar(proxy_sistema(), ruta_proxy_anterior, avisos);
  auto ruta_config = directorio / "config.json";
  // The fallback is what the same environment gives without XDG_DATA_HOME and HOME.
  const auto respaldo = directorio_datos([&variable](const char* nombre) {
    return std::string_view(nombre) == "TMPDIR" ? variable(nombre) : nullptr;
  });
  const auto origen = directorio == respaldo ? OrigenDatos::Temporal : OrigenDatos::Usuario;
  return std::make_shared<EstadoAplicacion>(std::move(ruta_nucleo), std::move(ruta_config),
                                            std::move(ruta_proxy_anterior), origen);
}

}  // namespace sendal
