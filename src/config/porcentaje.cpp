#include "config/porcentaje.h"

#include "comun/caracteres.h"
#include "comun/lector_utf8.h"
#include "comun/utf8.h"

namespace sendal {

void BytesPorcentaje::leer() {
  if (vacia()) return;
  const std::size_t resto = texto_.size() - posicion_;
  const char c = texto_[posicion_];
  if (c == '%' && resto >= 3 && es_hexadecimal(texto_[posicion_ + 1]) && es_hexadecimal(texto_[posicion_ + 2])) {
    byte_ = static_cast<unsigned char>(valor_hexadecimal(texto_[posicion_ + 1]) * 16 +
                                       valor_hexadecimal(texto_[posicion_ + 2]));
    ancho_ = 3;
  } else {
    byte_ = static_cast<unsigned char>(c);
    ancho_ = 1;
  }
}

bool decodificar_cambia(std::string_view texto) {
  for (const char c : texto) {
    if (c == '%' || static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string_view decodificar_porcentaje(std::string_view texto, std::string& almacen) {
  almacen.clear();
  BytesPorcentaje fuente(texto);
  while (!fuente.vacia()) anadir_utf8(almacen, leer_caracter(fuente));
  return almacen;
}

}  // namespace sendal
