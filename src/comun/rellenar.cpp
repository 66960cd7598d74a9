/*
 * Fills the template in one pass and never rescans what it inserted, so a "{}" inside a value
 * stays as text; surplus values are ignored.
 */
#include "comun/rellenar.h"

namespace sendal {

std::string rellenar(std::string_view plantilla, std::initializer_list<std::string_view> valores) {
  std::string salida;
  salida.reserve(plantilla.size() + 32);
  const auto* siguiente = valores.begin();
  for (std::size_t i = 0; i < plantilla.size();) {
    if (siguiente != valores.end() && plantilla.compare(i, 2, "{}") == 0) {
      salida += *siguiente++;
      i += 2;
    } else {
      salida += plantilla[i++];
    }
  }
  return salida;
}

}  // namespace sendal
