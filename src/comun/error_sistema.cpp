#include "comun/error_sistema.h"

#include <cstring>
#include <string>

#include "comun/rellenar.h"

namespace sendal {

std::string texto_error_sistema(int numero) {
  char memoria[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* descripcion = ::strerror_r(numero, memoria, sizeof memoria);
  return rellenar("{} (os error {})", {descripcion, std::to_string(numero)});
}

}  // namespace sendal
