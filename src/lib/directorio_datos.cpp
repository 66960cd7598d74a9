#include "lib/directorio_datos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ajustes.h"

namespace sendal {
namespace {

// Only absolute values count: a relative XDG or HOME value would put the credentials wherever the
// program happened to be started.
const char* ruta_absoluta(const LeerVariable& variable, const char* nombre) {
  const char* valor = variable(nombre);
  return valor != nullptr && valor[0] == '/' ? valor : nullptr;
}

}  // namespace

std::filesystem::path directorio_datos(const LeerVariable& variable) {
  const std::filesystem::path identificador{std::string(ajustes::IDENTIFICADOR)};
  if (const char* xdg = ruta_absoluta(variable, "XDG_DATA_HOME")) return std::filesystem::path(xdg) / identificador;
  if (const char* home = ruta_absoluta(variable, "HOME")) {
    return std::filesystem::path(home) / ".local" / "share" / identificador;
  }
  const char* temporal = ruta_absoluta(variable, "TMPDIR");
  return std::filesystem::path(temporal != nullptr ? temporal : "/tmp") / "sendal";
}

void crear_directorio_privado(const std::filesystem::path& directorio) {
  std::filesystem::path parcial;
  for (const auto& pieza : directorio) {
    parcial /= pieza;
    if (::mkdir(parcial.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
  struct stat datos {};
  if (::lstat(directorio.c_str(), &datos) == 0 && S_ISDIR(datos.st_mode) && datos.st_uid == ::geteuid() &&
      (datos.st_mode & 0077) != 0) {
    ::chmod(directorio.c_str(), 0700);
  }
}

}  // namespace sendal
