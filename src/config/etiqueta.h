#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sendal {

inline constexpr std::size_t MAXIMO_CARACTERES_ETIQUETA = 80;

// The display name: the percent-decoded fragment without control characters (category Cc), cut to its
// first 80 characters; "host:port" when nothing remains. Decoding stops once 80 characters are kept,
// so a huge fragment is not read to its end.
[[nodiscard]] std::string etiqueta_limpia(std::string_view fragmento, std::string_view host, std::uint16_t puerto);

}  // namespace sendal
