#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sendal {

// Appends the JSON string of `texto`, quotation marks included, straight into a larger document, in ASCII
// alone, byte for byte as nlohmann::json writes it with ensure_ascii on and error_handler_t::replace: the
// quotation mark and the backslash escaped with a backslash, control characters as \b \t \n \f \r or \u00xx,
// DEL and every character beyond ASCII as \uxxxx (a surrogate pair beyond U+FFFF), each ill-formed UTF-8
// sequence (its maximal subpart) as \ufffd, and every other byte as it is.
void anadir_cadena_json(std::string& destino, std::string_view texto);

// How many bytes anadir_cadena_json appends for `texto`.
[[nodiscard]] std::size_t largo_cadena_json(std::string_view texto);

}  // namespace sendal
