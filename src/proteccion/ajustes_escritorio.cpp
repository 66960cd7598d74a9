#include "proteccion/ajustes_escritorio.h"

#include "comun/utf8.h"

namespace sendal {
namespace {

void escapar_byte(std::string& destino, char c) {
  constexpr std::string_view HEX = "0123456789ABCDEF";
  destino += '%';
  destino += HEX[static_cast<unsigned char>(c) >> 4];
  destino += HEX[static_cast<unsigned char>(c) & 0xF];
}

// Bytes that are not UTF-8 are escaped too: the record is JSON text, which would turn each of them into
// U+FFFD, and a KDE value in Latin-1 (a PAC file's path, say) must come back byte for byte.
void escapar(std::string& destino, std::string_view texto, std::string_view especiales) {
  while (!texto.empty()) {
    const auto resto = texto;
    const char32_t caracter = extraer_caracter(texto);
    const auto bytes = resto.substr(0, resto.size() - texto.size());
    if (caracter == U'\uFFFD' && bytes != "\xEF\xBF\xBD") {
      for (const char c : bytes) escapar_byte(destino, c);
    } else if (bytes.size() == 1 && especiales.find(bytes[0]) != std::string_view::npos) {
      escapar_byte(destino, bytes[0]);
    } else {
      destino += bytes;
    }
  }
}

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the escapes escapar writes are read back (%25, %3B, %3D and bytes from %80 up, in capitals); any
// other '%' makes the text foreign.
std::optional<std::string> desescapar(std::string_view texto) {
  std::string resultado;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '%') {
      resultado += texto[i];
      continue;
    }
    const int alto = i + 1 < texto.size() ? valor_hex(texto[i + 1]) : -1;
    const int bajo = i + 2 < texto.size() ? valor_hex(texto[i + 2]) : -1;
    if (alto < 0 || bajo < 0) return std::nullopt;
    const int byte = alto * 16 + bajo;
    if (byte < 0x80 && byte != '%' && byte != ';' && byte != '=') return std::nullopt;
    resultado += static_cast<char>(byte);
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
