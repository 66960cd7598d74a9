#include "comun/cadena_json.h"

#include <array>

#include "comun/lector_utf8.h"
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
  return escapes;
}();

// The bytes the plain stretch stops at: the escaped ones and every byte of a multi-byte sequence.
constexpr std::array<bool, 0x100> ESPECIALES = [] {
  std::array<bool, 0x100> especiales{};
  for (std::size_t byte = 0; byte < 0x100; ++byte) especiales[byte] = byte >= 0x80 || !ESCAPES[byte].empty();
  return especiales;
}();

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
    } else if (byte < 0x80) {
      salida(texto.substr(tramo, i - tramo));
      salida(ESCAPES[byte]);
      tramo = ++i;
    } else {
      std::string_view resto = texto.substr(i);
      // A well-formed U+FFFD is written as the one that replaces an ill-formed sequence: the same bytes.
      const bool reemplazo = extraer_caracter(resto) == CARACTER_DE_REEMPLAZO;
      const std::size_t fin = texto.size() - resto.size();
      if (reemplazo) {
        salida(texto.substr(tramo, i - tramo));
        salida(REEMPLAZO_UTF8);
        tramo = fin;
      }
      i = fin;
    }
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
