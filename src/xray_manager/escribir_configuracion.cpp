/*
 * Creates the private parent directory first and serializes and writes the document only after
 * that succeeded, so a refused directory gets no file and its errno is returned.
 */
#include "xray_manager/escribir_configuracion.h"

#include "comun/archivo_privado.h"
#include "comun/directorio_privado.h"
#include "config/configuracion.h"

namespace sendal {

std::expected<void, int> escribir_configuracion(const std::filesystem::path& ruta_config,
                                                const nlohmann::json& documento) {
  if (auto creado = crear_directorio_privado(ruta_config.parent_path()); !creado) return creado;
  return escribir_archivo_privado(ruta_config, serializar_configuracion(documento));
}

}  // namespace sendal
