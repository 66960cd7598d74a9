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

std::string_view etiqueta_limpia(std::string_view fragmento, std::string_view host, std::uint16_t puerto,
                                 std::string& almacen) {
  // The usual name is plain ASCII: then the label is the fragment itself, or its first 80 characters.
  std::size_t guardados = 0;
  while (guardados < fragmento.size() && guardados < MAXIMO_CARACTERES_ETIQUETA && es_llano(fragmento[guardados])) {
    ++guardados;
  }
  if (guardados > 0 && (guardados == fragmento.size() || guardados == MAXIMO_CARACTERES_ETIQUETA)) {
    return fragmento.substr(0, guardados);
  }

  almacen.assign(fragmento.substr(0, guardados));
  BytesPorcentaje fuente(fragmento.substr(guardados));
  while (guardados < MAXIMO_CARACTERES_ETIQUETA && !fuente.vacia()) {
    const char32_t caracter = leer_caracter(fuente);
    if (es_control(caracter)) continue;
    anadir_utf8(almacen, caracter);
    ++guardados;
  }
  if (almacen.empty()) {
    std::array<char, 8> cifras{};
    const auto fin = std::to_chars(cifras.data(), cifras.data() + cifras.size(), puerto).ptr;
    almacen.reserve(host.size() + 1 + static_cast<std::size_t>(fin - cifras.data()));
    almacen.append(host).append(":").append(cifras.data(), fin);
  }
  return almacen;
}

}  // namespace sendal
