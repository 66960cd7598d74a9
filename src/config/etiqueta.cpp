#include "config/etiqueta.h"

#include <array>
#include <charconv>

#include "comun/caracteres.h"
#include "comun/lector_utf8.h"
#include "comun/utf8.h"
#include "config/porcentaje.h"

namespace sendal {
namespace {

// Printable ASCII other than "%" decodes to itself and is never a control character.
constexpr bool es_llano(char c) { return c >= 0x20 && c < 0x7F && c != '%'; }

}  // namespace

std::string etiqueta_limpia(std::string_view fragmento, std::string_view host, std::uint16_t puerto) {
  // The usual name is plain ASCII: it is copied in one piece, and only what follows is decoded.
  std::size_t guardados = 0;
  while (guardados < fragmento.size() && guardados < MAXIMO_CARACTERES_ETIQUETA && es_llano(fragmento[guardados])) {
    ++guardados;
  }
  std::string etiqueta(fragmento.substr(0, guardados));

  BytesPorcentaje fuente(fragmento.substr(guardados));
  while (guardados < MAXIMO_CARACTERES_ETIQUETA && !fuente.vacia()) {
    const char32_t caracter = leer_caracter(fuente);
    if (es_control(caracter)) continue;
    anadir_utf8(etiqueta, caracter);
    ++guardados;
  }
  if (etiqueta.empty()) {
    std::array<char, 8> cifras{};
    const auto fin = std::to_chars(cifras.data(), cifras.data() + cifras.size(), puerto).ptr;
    etiqueta.append(host).append(":").append(cifras.data(), fin);
  }
  return etiqueta;
}

}  // namespace sendal
