/*
 * Decodes percent-encoded text lazily: BytesPorcentaje yields one byte at a time, and
 * leer_caracter joins those bytes into characters that are written back as UTF-8.
 */
#include "config/porcentaje.h"

#include "comun/caracteres.h"
#include "comun/lector_utf8.h"
#include "comun/utf8.h"

namespace sendal {

void BytesPorcentaje::leer() {
  if (vacia()) return;
  const std::size_t resto = texto_.size() - posicion_;
  const char c = texto_[posicion_];
  // The length test comes first, so a "%4" at the end stays literal; "%41" gives 4 * 16 + 1 = 65,
  // "A".
  if (c == '%' && resto >= 3 && es_hexadecimal(texto_[posicion_ + 1]) && es_hexadecimal(texto_[posicion_ + 2])) {
    byte_ = static_cast<unsigned char>(valor_hexadecimal(texto_[posicion_ + 1]) * 16 +
                                       valor_hexadecimal(texto_[posicion_ + 2]));
    ancho_ = 3;
  } else {
    byte_ = static_cast<unsigned char>(c);
    ancho_ = 1;
  }
}

std::string decodificar_porcentaje(std::string_view texto) {
  std::string decodificado;
  BytesPorcentaje fuente(texto);
  while (!fuente.vacia()) anadir_utf8(decodificado, leer_caracter(fuente));
  return decodificado;
}

}  // namespace sendal
