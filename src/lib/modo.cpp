/*
 * Scans the arguments after the first; an empty span gets offset 0, because subspan(1) on it is
 * undefined.
 */
#include "lib/modo.h"

#include <string_view>

namespace sendal {

bool pide_autoprueba(std::span<const char* const> argumentos) {
  for (const char* argumento : argumentos.subspan(argumentos.empty() ? 0 : 1)) {
    if (argumento != nullptr && std::string_view(argumento) == "--autoprueba") return true;
  }
  return false;
}

}  // namespace sendal
