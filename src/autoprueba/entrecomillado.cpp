#include "autoprueba/entrecomillado.h"

#include <array>
#include <cstdio>
#include <utility>

#include "config/utf8.h"

namespace sendal {
namespace {

// Characters that print as nothing or change how their neighbours look: controls, format characters
// (general category Cf), the line and paragraph separators, the common blocks of combining marks and
// the variation selectors.
constexpr std::array<std::pair<char32_t, char32_t>, 30> INVISIBLES = {{
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x0600, 0x0605},
    {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2},
    {0x180E, 0x180E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x206F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
}};

bool es_invisible(char32_t c) {
  for (const auto& [desde, hasta] : INVISIBLES) {
    if (c >= desde && c <= hasta) return true;
  }
  return false;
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
