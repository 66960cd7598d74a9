/*
 * Concatenates copies of a piece; a count below one gives empty text.
 */
#pragma once

#include <string>
#include <string_view>

namespace sendal {

inline std::string repetir(std::string_view pieza, int veces) {
  std::string texto;
  for (int i = 0; i < veces; ++i) texto += pieza;
  return texto;
}

}  // namespace sendal
