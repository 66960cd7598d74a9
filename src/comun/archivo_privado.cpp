#include "comun/archivo_privado.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "comun/descriptor.h"

namespace sendal {

std::filesystem::path ruta_temporal(const std::filesystem::path& ruta) {
  auto temporal = ruta;
  temporal += ".tmp";
  return temporal;
}

std::expected<void, int> escribir_archivo_privado(const std::filesystem::path& ruta, std::string_view contenido) {
  const auto temporal = ruta_temporal(ruta);
  Descriptor archivo(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!archivo.valido()) return std::unexpected(errno);
  // O_CREAT's mode applies only to a new file; one that already existed keeps its own until narrowed.
  if (::fchmod(archivo.numero(), 0600) != 0) return std::unexpected(errno);
  while (!contenido.empty()) {
    const ssize_t escrito = ::write(archivo.numero(), contenido.data(), contenido.size());
    if (escrito < 0 && errno == EINTR) continue;
    if (escrito < 0) return std::unexpected(errno);
    contenido.remove_prefix(static_cast<std::size_t>(escrito));
  }
  if (::fsync(archivo.numero()) != 0) return std::unexpected(errno);
  if (::close(archivo.soltar()) != 0) return std::unexpected(errno);
  if (::rename(temporal.c_str(), ruta.c_str()) != 0) return std::unexpected(errno);
  return {};
}

}  // namespace sendal
