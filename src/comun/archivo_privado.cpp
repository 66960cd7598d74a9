#include "comun/archivo_privado.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "comun/descriptor.h"
#include "comun/directorio_privado.h"
#include "comun/leer_regular.h"

namespace sendal {
namespace {

std::expected<Descriptor, int> abrir_directorio_de(const std::filesystem::path& ruta) {
  // A bare name such as "config.json" has an empty parent, which cannot be opened, so the current
  // directory stands in.
  return abrir_directorio_propio(ruta.has_parent_path() ? ruta.parent_path() : std::filesystem::path("."));
}

}  // namespace

std::filesystem::path ruta_temporal(const std::filesystem::path& ruta) {
  auto temporal = ruta;
  temporal += ".tmp";
  return temporal;
}

std::expected<void, int> escribir_archivo_privado(const std::filesystem::path& ruta, std::string_view contenido) {
  const auto directorio = abrir_directorio_de(ruta);
  if (!directorio) return std::unexpected(directorio.error());
  const auto nombre = ruta.filename();
  const auto temporal = ruta_temporal(nombre);
  Descriptor archivo(
      ::openat(directorio->numero(), temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!archivo.valido()) return std::unexpected(errno);
  // O_CREAT's mode applies only to a new file; one that already existed keeps its own until narrowed.
  if (::fchmod(archivo.numero(), 0600) != 0) return std::unexpected(errno);
  // A write may take only part: if 4 of 10 bytes go out, the next round sends the other 6. An
  // interrupted call is repeated.
  while (!contenido.empty()) {
    const ssize_t escrito = ::write(archivo.numero(), contenido.data(), contenido.size());
    if (escrito < 0 && errno == EINTR) continue;
    if (escrito < 0) return std::unexpected(errno);
    contenido.remove_prefix(static_cast<std::size_t>(escrito));
  }
  // Flushed before the rename; otherwise a crash could leave the final name on a file whose data
  // never reached the disk.
  if (::fsync(archivo.numero()) != 0) return std::unexpected(errno);
  // Released first so the destructor does not close the same number again. A close that reports a
  // late write error stops the rename, and the old file stays.
  if (::close(archivo.soltar()) != 0) return std::unexpected(errno);
  if (::renameat(directorio->numero(), temporal.c_str(), directorio->numero(), nombre.c_str()) != 0) {
    return std::unexpected(errno);
  }
  return {};
}

std::expected<std::string, int> leer_archivo_privado(const std::filesystem::path& ruta, std::size_t limite) {
  const auto directorio = abrir_directorio_de(ruta);
  if (!directorio) return std::unexpected(directorio.error());
  const Descriptor archivo(::openat(directorio->numero(), ruta.filename().c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!archivo.valido()) return std::unexpected(errno);
  return leer_regular(archivo.numero(), limite);
}

void borrar_archivo_privado(const std::filesystem::path& ruta) {
  const auto directorio = abrir_directorio_de(ruta);
  if (!directorio) return;
  const auto nombre = ruta.filename();
  // Linux answers EISDIR when a plain unlink meets a directory; the second call removes it only if
  // empty.
  if (::unlinkat(directorio->numero(), nombre.c_str(), 0) != 0 && errno == EISDIR) {
    ::unlinkat(directorio->numero(), nombre.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace sendal
