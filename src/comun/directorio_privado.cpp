#include "comun/directorio_privado.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sendal {

std::expected<void, int> crear_directorio_privado(const std::filesystem::path& directorio) {
  std::filesystem::path parcial;
  for (const auto& pieza : directorio) {
    parcial /= pieza;
    if (::mkdir(parcial.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
  }
  struct stat datos {};
  if (::lstat(directorio.c_str(), &datos) == 0 && S_ISDIR(datos.st_mode) && datos.st_uid == ::geteuid() &&
      (datos.st_mode & 0077) != 0 && ::chmod(directorio.c_str(), 0700) != 0) {
    return std::unexpected(errno);
  }
  return {};
}

std::expected<void, int> comprobar_directorio_propio(const std::filesystem::path& directorio) {
  struct stat datos {};
  if (::lstat(directorio.c_str(), &datos) != 0) return std::unexpected(errno);
  if (!S_ISDIR(datos.st_mode) || datos.st_uid != ::geteuid()) return std::unexpected(EPERM);
  return {};
}

}  // namespace sendal
