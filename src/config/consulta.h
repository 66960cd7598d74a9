#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace sendal {

// Only the first pieces of a query are read, so a huge query costs no more than a short one.
inline constexpr std::size_t MAXIMO_PIEZAS_CONSULTA = 32;

// A key and its value as written in the link: neither is decoded yet.
struct ParConsulta {
  std::string_view clave;
  std::string_view valor;
};

struct ParesConsulta {
  std::array<ParConsulta, MAXIMO_PIEZAS_CONSULTA> pares;
  std::size_t cuantos = 0;
};

// The pairs of the first 32 "&"-separated pieces, in order; a piece without "=" or with an empty key
// is skipped but still counts towards the 32. Views into `consulta`.
[[nodiscard]] ParesConsulta pares_de_consulta(std::string_view consulta);

// The raw value of the first pair whose key, with ASCII letters in lower case, equals `nombre` (given
// in lower case); empty when there is none. Keys are never percent-decoded, so "%73ni" is not "sni".
[[nodiscard]] std::string_view valor_de(const ParesConsulta& pares, std::string_view nombre);

}  // namespace sendal
