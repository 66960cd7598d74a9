#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sendal {

// The character sets of the link's fields, one bit each, looked up by byte: the parser judges every
// byte of a link once, so this is its innermost loop.
enum ClaseCaracter : std::uint8_t {
  DIGITO = 1,
  HEXADECIMAL = 2,
  ALFANUMERICO = 4,
  DE_HOST = 8,   // letters, digits, ".", "_", "-"
  DE_CLAVE = 16, // letters, digits, "-", "_", "="
};

inline constexpr std::array<std::uint8_t, 256> CLASES_CARACTER = [] {
  std::array<std::uint8_t, 256> clases{};
  const auto marcar = [&clases](char desde, char hasta, std::uint8_t clase) {
    for (int c = desde; c <= hasta; ++c) clases[static_cast<unsigned char>(c)] |= clase;
  };
  marcar('0', '9', DIGITO | HEXADECIMAL | ALFANUMERICO | DE_HOST | DE_CLAVE);
  marcar('a', 'f', HEXADECIMAL);
  marcar('A', 'F', HEXADECIMAL);
  marcar('a', 'z', ALFANUMERICO | DE_HOST | DE_CLAVE);
  marcar('A', 'Z', ALFANUMERICO | DE_HOST | DE_CLAVE);
  marcar('.', '.', DE_HOST);
  marcar('_', '_', DE_HOST | DE_CLAVE);
  marcar('-', '-', DE_HOST | DE_CLAVE);
  marcar('=', '=', DE_CLAVE);
  return clases;
}();

// The link parser uses a query value as written when it passes its set: that is only sound while no
// set admits "%" or a byte above 0x7F, the only bytes that decoding could change.
static_assert(
    [] {
      if (CLASES_CARACTER['%'] != 0) return false;
      for (std::size_t byte = 0x80; byte < CLASES_CARACTER.size(); ++byte) {
        if (CLASES_CARACTER[byte] != 0) return false;
      }
      return true;
    }(),
    "a character set admits a byte that percent-decoding could change");

[[nodiscard]] constexpr bool es_de_clase(char c, std::uint8_t clase) {
  return (CLASES_CARACTER[static_cast<unsigned char>(c)] & clase) != 0;
}

[[nodiscard]] constexpr bool todo_de_clase(std::string_view texto, std::uint8_t clase) {
  for (const char c : texto) {
    if (!es_de_clase(c, clase)) return false;
  }
  return true;
}

[[nodiscard]] constexpr bool es_digito(char c) { return es_de_clase(c, DIGITO); }
[[nodiscard]] constexpr bool es_hexadecimal(char c) { return es_de_clase(c, HEXADECIMAL); }

[[nodiscard]] constexpr int valor_hexadecimal(char c) {
  if (es_digito(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// General category Cc.
[[nodiscard]] constexpr bool es_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Host names and IPv4 literals; no IPv6, whose colons and brackets would be ambiguous beside the port.
[[nodiscard]] constexpr bool es_nombre_de_host(std::string_view texto) {
  return !texto.empty() && texto.size() <= 253 && todo_de_clase(texto, DE_HOST);
}

}  // namespace sendal
