#include "xray_manager/escribir_configuracion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "comun/archivo_privado.h"
#include "config/configuracion.h"

namespace sendal {
namespace {

std::expected<void, int> crear_directorio_privado(const std::filesystem::path& directorio) {
  std::filesystem::path parcial;
  for (const auto& pieza : directorio) {
    parcial /= pieza;
    if (::mkdir(parcial.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
  }
  return {};
}

std::expected<void, int> comprobar_propio(const std::filesystem::path& directorio) {
  struct stat datos {};
  if (::lstat(directorio.c_str(), &datos) != 0) return std::unexpected(errno);
  if (!S_ISDIR(datos.st_mode) || datos.st_uid != ::geteuid()) return std::unexpected(EPERM);
  return {};
}

}  // namespace

std::expected<void, int> escribir_configuracion(const std::filesystem::path& ruta_config,
                                                const nlohmann::json& documento, OrigenDatos origen) {
  const auto directorio = ruta_config.parent_path();
  if (auto creado = crear_directorio_privado(directorio); !creado) return creado;
  if (origen == OrigenDatos::Temporal) {
    if (auto propio = comprobar_propio(directorio); !propio) return propio;
  }
  return escribir_archivo_privado(ruta_config, serializar_configuracion(documento));
}

}  // namespace sendal
