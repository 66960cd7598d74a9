#pragma once

namespace sendal {

inline constexpr char32_t CARACTER_DE_REEMPLAZO = U'\uFFFD';

// Reads one character from a source of bytes that is not empty. An ill-formed sequence yields U+FFFD
// and consumes only its maximal subpart (the longest prefix that could still have begun a valid
// sequence), as the Unicode best practice and the WHATWG decoder do; the byte that broke it is left
// for the next read. The source is generic so percent-decoded text is read without a second buffer.
// Fuente offers: bool vacia() const, unsigned char primero() const, void quitar_primero().
template <class Fuente>
char32_t leer_caracter(Fuente& fuente) {
  const unsigned char inicial = fuente.primero();
  fuente.quitar_primero();
  if (inicial < 0x80) return inicial;

  int faltan = 0;
  char32_t codigo = 0;
  // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
  unsigned char minimo = 0x80;
  unsigned char maximo = 0xBF;
  if (inicial >= 0xC2 && inicial <= 0xDF) {
    faltan = 1;
    codigo = inicial & 0x1Fu;
  } else if (inicial >= 0xE0 && inicial <= 0xEF) {
    faltan = 2;
    codigo = inicial & 0x0Fu;
    if (inicial == 0xE0) minimo = 0xA0;
    if (inicial == 0xED) maximo = 0x9F;
  } else if (inicial >= 0xF0 && inicial <= 0xF4) {
    faltan = 3;
    codigo = inicial & 0x07u;
    if (inicial == 0xF0) minimo = 0x90;
    if (inicial == 0xF4) maximo = 0x8F;
  } else {
    return CARACTER_DE_REEMPLAZO;
  }

  for (; faltan > 0; --faltan) {
    if (fuente.vacia()) return CARACTER_DE_REEMPLAZO;
    const unsigned char siguiente = fuente.primero();
    if (siguiente < minimo || siguiente > maximo) return CARACTER_DE_REEMPLAZO;
    fuente.quitar_primero();
    codigo = (codigo << 6) | (siguiente & 0x3Fu);
    minimo = 0x80;
    maximo = 0xBF;
  }
  return codigo;
}

}  // namespace sendal
