/*
 * Converts a desktop's settings to one line of text and back. Separators inside names and values
 * are percent-escaped, so the reader can split on raw ';' and '=' first and unescape each piece
 * afterwards; unescaping earlier would turn data into separators.
 */
#include "proteccion/ajustes_escritorio.h"

namespace sendal {
namespace {

void escapar(std::string& destino, std::string_view texto, std::string_view especiales) {
  for (const char c : texto) {
    if (especiales.find(c) == std::string_view::npos) {
      destino += c;
    } else {
      constexpr std::string_view HEX = "0123456789ABCDEF";
      destino += '%';
      // The cast keeps bytes above 0x7F from giving a negative index. For ';' (0x3B) the two
      // digits are '3' and 'B', giving "%3B".
      destino += HEX[static_cast<unsigned char>(c) >> 4];
      destino += HEX[static_cast<unsigned char>(c) & 0xF];
    }
  }
}

// Only the three escapes escapar writes are read back; any other '%' makes the text foreign.
std::optional<std::string> desescapar(std::string_view texto) {
  std::string resultado;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '%') {
      resultado += texto[i];
      continue;
    }
    // A '%' at the end yields a short or empty code, which matches none of the escapes and is
    // refused.
    const auto codigo = texto.substr(i + 1, 2);
    if (codigo == "25") {
      resultado += '%';
    } else if (codigo == "3B") {
      resultado += ';';
    } else if (codigo == "3D") {
      resultado += '=';
    } else {
      return std::nullopt;
    }
    i += 2;
  }
  return resultado;
}

}  // namespace

std::string escribir_ajustes(const AjustesEscritorio& ajustes) {
  std::string texto;
  escapar(texto, ajustes.escritorio, "%;=");
  for (const auto& [nombre, valor] : ajustes.valores) {
    texto += ';';
    escapar(texto, nombre, "%;=");
    texto += '=';
    // '=' stays raw in values because the reader splits each pair at its first '=': "a=b=c" reads
    // as name "a", value "b=c".
    escapar(texto, valor, "%;");
  }
  return texto;
}

std::optional<AjustesEscritorio> leer_ajustes(std::string_view texto) {
  const auto fin_escritorio = texto.find(';');
  auto escritorio = desescapar(texto.substr(0, fin_escritorio));
  if (!escritorio || escritorio->empty()) return std::nullopt;
  AjustesEscritorio ajustes{std::move(*escritorio), {}};
  auto resto = fin_escritorio == std::string_view::npos ? std::string_view() : texto.substr(fin_escritorio + 1);
  // Without any ';' the loop is skipped and the record has no settings. A trailing ';' leaves an
  // empty pair, which has no '=' and is refused.
  while (fin_escritorio != std::string_view::npos) {
    const auto fin = resto.find(';');
    const auto par = resto.substr(0, fin);
    const auto igual = par.find('=');
    if (igual == std::string_view::npos) return std::nullopt;
    auto nombre = desescapar(par.substr(0, igual));
    auto valor = desescapar(par.substr(igual + 1));
    if (!nombre || nombre->empty() || !valor) return std::nullopt;
    ajustes.valores.emplace_back(std::move(*nombre), std::move(*valor));
    if (fin == std::string_view::npos) break;
    resto.remove_prefix(fin + 1);
  }
  return ajustes;
}

}  // namespace sendal
