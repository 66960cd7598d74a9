#include "xray_manager/escribir_configuracion.h"

#include "comun/archivo_privado.h"
#include "config/configuracion.h"

namespace sendal {

std::expected<void, int> escribir_configuracion(const std::filesystem::path& ruta_config,
                                                const nlohmann::json& documento, OrigenDatos origen) {
  const auto directorio = ruta_config.parent_path();
  if (auto creado = crear_directorio_privado(directorio); !creado) return creado;
  if (origen == OrigenDatos::Temporal) {
    if (auto propio = comprobar_directorio_propio(directorio); !propio) return propio;
  }
  return escribir_archivo_privado(ruta_config, serializar_configuracion(documento));
}

}  // namespace sendal
