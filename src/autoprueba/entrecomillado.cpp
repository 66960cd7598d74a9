#include "autoprueba/entrecomillado.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "comun/utf8.h"
#include "invisibles.h"

namespace sendal {
namespace {

// Characters that print as nothing or change how their neighbours look: controls, format characters,
// the line and paragraph separators and every combining mark.
bool es_invisible(char32_t c) {
  // The ranges are sorted and disjoint: only the last one that starts at or before c can hold it.
  const auto despues = std::upper_bound(std::begin(INVISIBLES), std::end(INVISIBLES), c,
                                        [](char32_t codigo, const auto& rango) { return codigo < rango.first; });
  return despues != std::begin(INVISIBLES) && c <= std::prev(despues)->second;
}

void anadir_escapado(std::string& salida, char32_t c) {
  switch (c) {
    case U'"':
      salida += "\\\"";
      return;
    case U'\\':
      salida += "\\\\";
      return;
    case U'\t':
      salida += "\\t";
      return;
    case U'\r':
      salida += "\\r";
      return;
    case U'\n':
      salida += "\\n";
      return;
    case U'\0':
      salida += "\\0";
      return;
    default:
      break;
  }
  if (es_invisible(c)) {
    std::array<char, 16> codigo{};
    std::snprintf(codigo.data(), codigo.size(), "\\u{%x}", static_cast<unsigned>(c));
    salida += codigo.data();
    return;
  }
  anadir_utf8(salida, c);
}

}  // namespace

std::string entrecomillado(std::string_view texto) {
  std::string salida = "\"";
  while (!texto.empty()) anadir_escapado(salida, extraer_caracter(texto));
  salida += '"';
  return salida;
}

std::string lista_entrecomillada(const std::vector<std::string>& textos) {
  std::string salida = "[";
  for (std::size_t i = 0; i < textos.size(); ++i) {
    if (i > 0) salida += ", ";
    salida += entrecomillado(textos[i]);
  }
  salida += ']';
  return salida;
}

}  // namespace sendal
