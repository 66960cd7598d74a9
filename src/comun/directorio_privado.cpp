#include "comun/directorio_privado.h"

#include <fcntl.h>
#include <sys/file.h>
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
  if (::stat(directorio.c_str(), &datos) != 0) return std::unexpected(errno);
  if (!S_ISDIR(datos.st_mode)) return std::unexpected(EEXIST);
  // One that is not ours to trust is left exactly as it is; its users refuse it.
  if (auto propio = abrir_directorio_propio(directorio); propio && (datos.st_mode & 0077) != 0 &&
                                                         ::fchmod(propio->numero(), 0700) != 0) {
    return std::unexpected(errno);
  }
  return {};
}

std::expected<Descriptor, int> abrir_directorio_propio(const std::filesystem::path& directorio) {
  Descriptor abierto(::open(directorio.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat datos {};
  if (!abierto.valido()) {
    // A link in its place is refused like a directory of someone else's, not reported as a missing one.
    const int error = errno;
    return std::unexpected(::lstat(directorio.c_str(), &datos) == 0 && S_ISLNK(datos.st_mode) ? EPERM : error);
  }
  if (::fstat(abierto.numero(), &datos) != 0) return std::unexpected(errno);
  if (datos.st_uid != ::geteuid() || (datos.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::unexpected(EPERM);
  return abierto;
}

std::expected<Descriptor, int> bloquear_directorio_propio(const std::filesystem::path& directorio) {
  auto abierto = abrir_directorio_propio(directorio);
  if (!abierto) return abierto;
  while (::flock(abierto->numero(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  return abierto;
}

}  // namespace sendal
