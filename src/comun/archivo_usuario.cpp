#include "comun/archivo_usuario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "comun/descriptor.h"
#include "comun/leer_regular.h"

namespace sendal {
namespace {

// The directory of the user's where a file of theirs is replaced. Another user who could write there
// could put a link of their own where the temporary file goes; the group is the user's to share.
std::expected<Descriptor, int> abrir_directorio_usuario(const std::filesystem::path& directorio) {
  Descriptor abierto(::open(directorio.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!abierto.valido()) return std::unexpected(errno);
  struct stat datos {};
  if (::fstat(abierto.numero(), &datos) != 0) return std::unexpected(errno);
  if (datos.st_uid != ::geteuid() || (datos.st_mode & S_IWOTH) != 0) return std::unexpected(EPERM);
  return abierto;
}

std::expected<void, int> escribir_todo(int descriptor, std::string_view contenido) {
  while (!contenido.empty()) {
    const ssize_t escrito = ::write(descriptor, contenido.data(), contenido.size());
    if (escrito < 0 && errno == EINTR) continue;
    if (escrito < 0) return std::unexpected(errno);
    contenido.remove_prefix(static_cast<std::size_t>(escrito));
  }
  return {};
}

}  // namespace

std::expected<std::string, int> leer_archivo_usuario(const std::filesystem::path& ruta, std::size_t limite) {
  const Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!archivo.valido()) return std::unexpected(errno);
  return leer_regular(archivo.numero(), limite);
}

std::expected<void, int> escribir_archivo_usuario(const std::filesystem::path& ruta, std::string_view contenido) {
  // The target itself: every link on the way resolved, the name kept where nothing exists yet.
  std::error_code error;
  const auto destino = std::filesystem::weakly_canonical(ruta, error);
  if (error) return std::unexpected(error.value());
  const auto directorio = abrir_directorio_usuario(destino.parent_path());
  if (!directorio) return std::unexpected(directorio.error());
  const auto nombre = destino.filename();
  auto temporal = nombre;
  temporal += ".tmp";

  struct stat actual {};
  const bool existe = ::fstatat(directorio->numero(), nombre.c_str(), &actual, AT_SYMLINK_NOFOLLOW) == 0;
  if (!existe && errno != ENOENT) return std::unexpected(errno);
  if (existe && !S_ISREG(actual.st_mode)) return std::unexpected(EINVAL);
  // A rename would replace a file its owner made read-only, which the user meant to keep as it is.
  if (existe && (actual.st_mode & S_IWUSR) == 0) return std::unexpected(EACCES);

  Descriptor archivo(::openat(directorio->numero(), temporal.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!archivo.valido()) return std::unexpected(errno);
  const auto fallo = [&](int numero) {
    ::unlinkat(directorio->numero(), temporal.c_str(), 0);
    return std::unexpected(numero);
  };
  // The replacement gets the file's mode and owners; changing the owner works only where the user may,
  // and the mode is set after it, since a change of owner clears set-id bits.
  if (existe) {
    [[maybe_unused]] const int cambiado = ::fchown(archivo.numero(), actual.st_uid, actual.st_gid);
  }
  if (::fchmod(archivo.numero(), existe ? actual.st_mode & 07777 : 0600) != 0) return fallo(errno);
  if (const auto escrito = escribir_todo(archivo.numero(), contenido); !escrito) return fallo(escrito.error());
  if (::fsync(archivo.numero()) != 0) return fallo(errno);
  if (::close(archivo.soltar()) != 0) return fallo(errno);
  if (::renameat(directorio->numero(), temporal.c_str(), directorio->numero(), nombre.c_str()) != 0) {
    return fallo(errno);
  }
  return {};
}

std::expected<void, int> borrar_archivo_usuario(const std::filesystem::path& ruta) {
  struct stat datos {};
  if (::lstat(ruta.c_str(), &datos) != 0) return errno == ENOENT ? std::expected<void, int>() : std::unexpected(errno);
  if (!S_ISREG(datos.st_mode)) return {};
  if (::unlink(ruta.c_str()) != 0 && errno != ENOENT) return std::unexpected(errno);
  return {};
}

}  // namespace sendal
