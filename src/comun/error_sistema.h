#pragma once

#include <string>

namespace sendal {

// The operating system's description of an error and its number, as "{} (os error {})".
[[nodiscard]] std::string texto_error_sistema(int numero);

}  // namespace sendal
