#include "comun/cadena_json.h"

#include <array>
#include <cstdint>
#include <span>

#include "comun/utf8.h"

namespace sendal {
namespace {

// How each ASCII byte is written; empty for the ones that stand for themselves.
constexpr std::array<std::string_view, 0x80> ESCAPES = [] {
  constexpr std::string_view CONTROLES[0x20] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  std::array<std::string_view, 0x80> escapes{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) escapes[byte] = CONTROLES[byte];
  escapes['"'] = "\\\"";
  escapes['\\'] = "\\\\";
  escapes[0x7F] = "\\u007f";
  return escapes;
}();

// The bytes a plain stretch stops at: the escaped ones and every byte that is not ASCII.
constexpr std::array<bool, 0x100> ESPECIALES = [] {
  std::array<bool, 0x100> especiales{};
  for (std::size_t byte = 0; byte < 0x100; ++byte) especiales[byte] = byte >= 0x80 || !ESCAPES[byte].empty();
  return especiales;
}();

// \uXXXX in lowercase hexadecimal, or two of them (a surrogate pair) beyond the Basic Multilingual Plane.
std::string_view escape_unicode(char32_t caracter, std::span<char, 12> destino) {
  constexpr std::string_view CIFRAS = "0123456789abcdef";
  const auto unidad = [&destino, CIFRAS](std::size_t desde, std::uint32_t valor) {
    destino[desde] = '\\';
    destino[desde + 1] = 'u';
    for (std::size_t k = 0; k < 4; ++k) destino[desde + 2 + k] = CIFRAS[(valor >> (12 - 4 * k)) & 0xF];
  };
  if (caracter < 0x10000) {
    unidad(0, caracter);
    return {destino.data(), 6};
  }
  unidad(0, 0xD7C0 + (caracter >> 10));
  unidad(6, 0xDC00 + (caracter & 0x3FF));
  return {destino.data(), 12};
}

// Goes over the text once, handing `salida` each piece of the JSON string in order.
template <class Salida>
void recorrer(std::string_view texto, Salida&& salida) {
  salida("\"");
  std::size_t tramo = 0;  // where the bytes that stand for themselves, not yet handed over, begin
  std::size_t i = 0;
  while (i < texto.size()) {
    const auto byte = static_cast<unsigned char>(texto[i]);
    if (!ESPECIALES[byte]) {
      ++i;
      continue;
    }
    salida(texto.substr(tramo, i - tramo));
    if (byte < 0x80) {
      salida(ESCAPES[byte]);
      ++i;
    } else {
      std::string_view resto = texto.substr(i);
      std::array<char, 12> escape;
      salida(escape_unicode(extraer_caracter(resto), escape));
      i = texto.size() - resto.size();
    }
    tramo = i;
  }
  salida(texto.substr(tramo));
  salida("\"");
}

}  // namespace

void anadir_cadena_json(std::string& destino, std::string_view texto) {
  recorrer(texto, [&destino](std::string_view pieza) { destino.append(pieza); });
}

std::size_t largo_cadena_json(std::string_view texto) {
  std::size_t largo = 0;
  recorrer(texto, [&largo](std::string_view pieza) { largo += pieza.size(); });
  return largo;
}

}  // namespace sendal
