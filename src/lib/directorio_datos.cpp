#include "lib/directorio_datos.h"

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
  if (const char* xdg = ruta_absoluta(variable, "XDG_DATA_HOME")) {
    return std::filesystem::path(xdg) / identificador;
  }
  if (const char* home = ruta_absoluta(variable, "HOME")) {
    return std::filesystem::path(home) / ".local" / "share" / identificador;
  }
  const char* temporal = ruta_absoluta(variable, "TMPDIR");
  return std::filesystem::path(temporal != nullptr ? temporal : "/tmp") / "sendal";
}

}  // namespace sendal
