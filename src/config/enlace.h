#pragma once

#include <expected>
#include <string_view>

#include "config/error_enlace.h"
#include "config/nodo.h"

namespace sendal {

// Turns a vless:// Reality link into a node, or names the first rule it breaks. Any text is valid
// input (huge, empty, with control characters or invalid UTF-8); the result is always a complete node
// or exactly one error, in time linear in the length of the text.
[[nodiscard]] std::expected<Nodo, ErrorEnlace> analizar_enlace(std::string_view texto);

}  // namespace sendal
