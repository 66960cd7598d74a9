/*
 * Checks, repairs, reads and writes UTF-8, leaving the decoding of multi-byte sequences to
 * leer_caracter, which consumes bytes through BytesCrudos. Checking and repairing step over ASCII
 * themselves and decode only from bytes of 0x80 up. Both loops rely on each read removing at least
 * one byte.
 */
#include "comun/utf8.h"

#include <utility>

#include "comun/lector_utf8.h"

namespace sendal {
namespace {

struct BytesCrudos {
  std::string_view resto;

  bool vacia() const { return resto.empty(); }
  unsigned char primero() const { return static_cast<unsigned char>(resto.front()); }
  void quitar_primero() { resto.remove_prefix(1); }
};

constexpr std::string_view REEMPLAZO_UTF8 = "\xEF\xBF\xBD";

}  // namespace

std::size_t primer_byte_invalido(std::string_view bytes) {
  BytesCrudos fuente{bytes};
  while (!fuente.vacia()) {
    if (fuente.primero() < 0x80) {
      fuente.quitar_primero();
      continue;
    }
    const std::string_view antes = fuente.resto;
    // A well-formed U+FFFD is a character like any other.
    if (leer_caracter(fuente) == CARACTER_DE_REEMPLAZO && !antes.starts_with(REEMPLAZO_UTF8)) {
      // What was left before the read gives the offset: in "ab" followed by 0xFF, 3 - 1 = 2.
      return bytes.size() - antes.size();
    }
  }
  return std::string_view::npos;
}

std::string reparar_utf8(std::string_view bytes) {
  std::string salida;
  salida.reserve(bytes.size());
  BytesCrudos fuente{bytes};
  // Valid stretches are copied in one piece; U+FFFD read from a well-formed sequence is written the
  // same way as one that replaces an error, so the two need not be told apart.
  const char* inicio_tramo = bytes.data();
  while (!fuente.vacia()) {
    if (static_cast<unsigned char>(fuente.resto.front()) < 0x80) {
      fuente.quitar_primero();
      continue;
    }
    const char* antes = fuente.resto.data();
    if (leer_caracter(fuente) == CARACTER_DE_REEMPLAZO) {
      // For "a", 0xFF, "b" this copies "a", adds the three replacement bytes and restarts the
      // stretch at "b", which the final append copies. Output can therefore outgrow the reserved
      // size.
      salida.append(inicio_tramo, antes);
      salida.append(REEMPLAZO_UTF8);
      inicio_tramo = fuente.resto.data();
    }
  }
  salida.append(inicio_tramo, bytes.data() + bytes.size());
  return salida;
}

std::string reparar_utf8(std::string&& bytes) {
  // Valid text costs one scan and no copy; invalid text is scanned again from the start by the
  // copying overload.
  if (primer_byte_invalido(bytes) == std::string_view::npos) return std::move(bytes);
  return reparar_utf8(std::string_view(bytes));
}

char32_t extraer_caracter(std::string_view& bytes) {
  BytesCrudos fuente{bytes};
  const char32_t caracter = leer_caracter(fuente);
  bytes = fuente.resto;
  return caracter;
}

// The lead byte carries the length mark and the top bits, each later byte six more: U+20AC becomes
// E2 82 AC. The range is not checked, so the caller must pass a scalar value.
void anadir_utf8(std::string& destino, char32_t c) {
  if (c < 0x80) {
    destino += static_cast<char>(c);
  } else if (c < 0x800) {
    destino += static_cast<char>(0xC0 | (c >> 6));
    destino += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    destino += static_cast<char>(0xE0 | (c >> 12));
    destino += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    destino += static_cast<char>(0xF0 | (c >> 18));
    destino += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    destino += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace sendal
