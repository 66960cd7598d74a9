#pragma once

#include <string_view>

namespace sendal {

// The text without the characters of the Unicode White_Space property at either end.
[[nodiscard]] std::string_view recortar_espacios(std::string_view texto);

}  // namespace sendal
