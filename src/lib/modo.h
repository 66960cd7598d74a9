#pragma once

#include <span>

namespace sendal {

// True when some argument after the program name is exactly "--autoprueba", byte for byte.
[[nodiscard]] bool pide_autoprueba(std::span<const char* const> argumentos);

}  // namespace sendal
