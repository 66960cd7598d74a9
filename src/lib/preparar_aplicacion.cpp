#include "lib/preparar_aplicacion.h"

#include <cerrno>
#include <utility>

#include "comun/archivo_privado.h"
#include "comun/directorio_privado.h"
#include "proteccion/proxy.h"

namespace sendal {

std::expected<std::shared_ptr<EstadoAplicacion>, std::string> preparar_aplicacion(
    const std::filesystem::path& directorio, std::filesystem::path ruta_nucleo, std::unique_ptr<ProxySistema> proxy,
    std::ostream& avisos) {
  // A directory that cannot be created is not reported here: the write at connect time says why. One
  // that is not ours alone is refused by every read and write in it, this lock and restore included.
  (void)crear_directorio_privado(directorio);
  auto instancia = bloquear_directorio_propio(directorio);
  if (!instancia && instancia.error() == EWOULDBLOCK) return std::unexpected(std::string(YA_ABIERTO));
  auto ruta_proxy_anterior = directorio / "proxy_anterior.json";
  restaurar_al_arrancar(*proxy, ruta_proxy_anterior, avisos);
  // A run that was killed left the node's credentials behind; no core of this run uses them.
  auto ruta_config = directorio / "config.json";
  borrar_archivo_privado(ruta_config);
  borrar_archivo_privado(ruta_temporal(ruta_config));
  return std::make_shared<EstadoAplicacion>(std::move(ruta_nucleo), std::move(ruta_config),
                                            std::move(ruta_proxy_anterior), std::move(proxy),
                                            instancia ? std::move(*instancia) : Descriptor());
}

}  // namespace sendal
