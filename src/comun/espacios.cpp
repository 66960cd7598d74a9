#include "comun/espacios.h"

#include <array>

namespace sendal {
namespace {

// The UTF-8 forms of the White_Space characters; a pasted link often brings a no-break space or a
// line separator along.
constexpr std::array<std::string_view, 25> ESPACIOS = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85",      // U+0085
    "\xC2\xA0",      // U+00A0
    "\xE1\x9A\x80",  // U+1680
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",  // U+2000 to U+200A
    "\xE2\x80\xA8",  // U+2028
    "\xE2\x80\xA9",  // U+2029
    "\xE2\x80\xAF",  // U+202F
    "\xE2\x81\x9F",  // U+205F
    "\xE3\x80\x80",  // U+3000
};

// Only these bytes can begin a White_Space character (ASCII, U+0085/U+00A0, U+1680 to U+3000), so
// any other byte at an end stops the trimming without looking at the table.
constexpr bool puede_empezar_espacio(unsigned char b) {
  return (b >= 0x09 && b <= 0x0D) || b == 0x20 || b == 0xC2 || (b >= 0xE1 && b <= 0xE3);
}

// In valid UTF-8 a lead byte is never a continuation byte, so matching the whole sequence at the end
// cannot cut a longer character.
constexpr bool puede_acabar_espacio(unsigned char b) {
  return (b >= 0x09 && b <= 0x0D) || b == 0x20 || b >= 0x80;
}

std::size_t espacio_al_principio(std::string_view texto) {
  if (texto.empty() || !puede_empezar_espacio(static_cast<unsigned char>(texto.front()))) return 0;
  for (const std::string_view espacio : ESPACIOS) {
    if (texto.starts_with(espacio)) return espacio.size();
  }
  return 0;
}

std::size_t espacio_al_final(std::string_view texto) {
  if (texto.empty() || !puede_acabar_espacio(static_cast<unsigned char>(texto.back()))) return 0;
  for (const std::string_view espacio : ESPACIOS) {
    if (texto.ends_with(espacio)) return espacio.size();
  }
  return 0;
}

}  // namespace

std::string_view recortar_espacios(std::string_view texto) {
  while (const std::size_t n = espacio_al_principio(texto)) texto.remove_prefix(n);
  while (const std::size_t n = espacio_al_final(texto)) texto.remove_suffix(n);
  return texto;
}

}  // namespace sendal
