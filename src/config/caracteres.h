#pragma once

#include <string_view>

namespace sendal {

[[nodiscard]] constexpr bool es_digito(char c) { return c >= '0' && c <= '9'; }

[[nodiscard]] constexpr bool es_letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

[[nodiscard]] constexpr bool es_alfanumerico(char c) { return es_letra_ascii(c) || es_digito(c); }

[[nodiscard]] constexpr bool es_hexadecimal(char c) {
  return es_digito(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

[[nodiscard]] constexpr int valor_hexadecimal(char c) {
  if (es_digito(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// General category Cc.
[[nodiscard]] constexpr bool es_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Host names and IPv4 literals; no IPv6, whose colons and brackets would be ambiguous beside the port.
[[nodiscard]] constexpr bool es_nombre_de_host(std::string_view texto) {
  if (texto.empty() || texto.size() > 253) return false;
  for (const char c : texto) {
    if (!es_alfanumerico(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace sendal
