#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace sendal {

// Standard base64 read strictly: only the standard alphabet, padding to a multiple of four characters
// and only at the end, no stray bits in the last character, nothing else anywhere (no line breaks, no
// white space). The lenient decoders of common libraries accept more, so this one is ours.
[[nodiscard]] std::optional<std::vector<unsigned char>> decodificar_base64_estricto(std::string_view texto);

}  // namespace sendal
