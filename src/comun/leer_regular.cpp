#include "comun/leer_regular.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace sendal {

std::expected<std::string, int> leer_regular(int descriptor, std::size_t limite) {
  struct stat datos {};
  if (::fstat(descriptor, &datos) != 0) return std::unexpected(errno);
  if (!S_ISREG(datos.st_mode)) return std::unexpected(EINVAL);
  if (static_cast<std::uintmax_t>(datos.st_size) > limite) return std::unexpected(EFBIG);

  // The size is checked again while reading: the file may grow after the fstat.
  std::string contenido;
  std::array<char, 16 * 1024> bloque;
  while (true) {
    const ssize_t leido = ::read(descriptor, bloque.data(), bloque.size());
    if (leido < 0 && errno == EINTR) continue;
    if (leido < 0) return std::unexpected(errno);
    if (leido == 0) return contenido;
    if (static_cast<std::size_t>(leido) > limite - contenido.size()) return std::unexpected(EFBIG);
    contenido.append(bloque.data(), static_cast<std::size_t>(leido));
  }
}

}  // namespace sendal
