#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sendal {

// Replaces each "{}" of the template, left to right, by the next value; missing values leave "{}" as it
// is. The system's messages are written with these placeholders, so the code reads like the message.
// (g++ 12 has no <format>.)
[[nodiscard]] std::string rellenar(std::string_view plantilla, std::initializer_list<std::string_view> valores);

}  // namespace sendal
