#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sendal {

// Valid UTF-8 from any bytes: each maximal invalid subsequence becomes one U+FFFD.
[[nodiscard]] std::string reparar_utf8(std::string_view bytes);

// The same for a text the caller gives up: when it is valid already its own buffer comes back, so a
// large download is checked without being copied.
[[nodiscard]] std::string reparar_utf8(std::string&& bytes);

// Where the first ill-formed sequence begins, or npos when the bytes are valid UTF-8.
[[nodiscard]] std::size_t primer_byte_invalido(std::string_view bytes);

// Removes the first character from the front of `bytes` (not empty) and returns it; an ill-formed
// sequence gives U+FFFD, exactly as reparar_utf8 would.
[[nodiscard]] char32_t extraer_caracter(std::string_view& bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void anadir_utf8(std::string& destino, char32_t caracter);

}  // namespace sendal
