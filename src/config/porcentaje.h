#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sendal {

// The bytes of a percent-encoded text, decoded one at a time: "%" and two hexadecimal digits of
// either case is one byte; every other byte, "+" and a "%" without two digits after it included,
// stands for itself. A source for leer_caracter.
class BytesPorcentaje {
 public:
  explicit BytesPorcentaje(std::string_view texto) : texto_(texto) { leer(); }

  [[nodiscard]] bool vacia() const { return posicion_ == texto_.size(); }
  [[nodiscard]] unsigned char primero() const { return byte_; }
  void quitar_primero() {
    posicion_ += ancho_;
    leer();
  }

 private:
  void leer();

  std::string_view texto_;
  std::size_t posicion_ = 0;
  std::size_t ancho_ = 0;
  unsigned char byte_ = 0;
};

// The percent-decoded text read as UTF-8, with each maximal invalid subsequence replaced by U+FFFD.
[[nodiscard]] std::string decodificar_porcentaje(std::string_view texto);

}  // namespace sendal
