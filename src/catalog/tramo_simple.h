#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sendal {

// Most of a catalog is string content, so it is passed over a block at a time: returns the position
// of the first byte from `desde` that ends a plain stretch ('"', '\\' or a control character), or the
// size of the text when there is none; sets `alto` when a byte of 0x80 or more was passed over (and
// leaves it as it was otherwise).
[[nodiscard]] inline std::size_t fin_de_tramo_simple(std::string_view texto, std::size_t desde, bool& alto) {
  std::size_t j = desde;
#if defined(__SSE2__)
  const __m128i comillas = _mm_set1_epi8('"');
  const __m128i barra = _mm_set1_epi8('\\');
  const __m128i ultimo_control = _mm_set1_epi8(0x1F);
  __m128i altos = _mm_setzero_si128();
  while (texto.size() - j >= 16) {
    const __m128i bloque = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texto.data() + j));
    // SSE2 has no unsigned "less than": max(b, 0x1F) is 0x1F exactly for the control characters.
    const __m128i especiales =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bloque, comillas), _mm_cmpeq_epi8(bloque, barra)),
                     _mm_cmpeq_epi8(_mm_max_epu8(bloque, ultimo_control), ultimo_control));
    const auto marcas = static_cast<unsigned>(_mm_movemask_epi8(especiales));
    if (marcas != 0) {
      const int delante = std::countr_zero(marcas);
      const auto antes = static_cast<unsigned>(_mm_movemask_epi8(bloque)) & ((1u << delante) - 1);
      if (antes != 0 || _mm_movemask_epi8(altos) != 0) alto = true;
      return j + static_cast<std::size_t>(delante);
    }
    altos = _mm_or_si128(altos, bloque);
    j += 16;
  }
  if (_mm_movemask_epi8(altos) != 0) alto = true;
#else
  constexpr std::uint64_t BYTES_0x01 = 0x0101010101010101;
  constexpr std::uint64_t BYTES_0x80 = 0x8080808080808080;
  // Flags (0x80) the bytes of the word below n (n at most 0x80). A borrow can flag a byte wrongly, but
  // only above one that is flagged rightly, so the lowest flag is always right.
  const auto bytes_menores = [](std::uint64_t palabra, std::uint64_t n) {
    return (palabra - BYTES_0x01 * n) & ~palabra & BYTES_0x80;
  };
  std::uint64_t altos = 0;
  while (texto.size() - j >= 8) {
    std::uint64_t palabra;
    std::memcpy(&palabra, texto.data() + j, 8);
    const std::uint64_t especiales = bytes_menores(palabra, 0x20) | bytes_menores(palabra ^ (BYTES_0x01 * '"'), 1) |
                                     bytes_menores(palabra ^ (BYTES_0x01 * '\\'), 1);
    if (especiales == 0) {
      altos |= palabra;
      j += 8;
      continue;
    }
    // In little-endian order the lowest flag is the first byte in the text; elsewhere the byte loop
    // below finds it.
    if constexpr (std::endian::native == std::endian::little) {
      const int delante = std::countr_zero(especiales) / 8;
      altos |= palabra & ((std::uint64_t{1} << (8 * delante)) - 1);
      j += static_cast<std::size_t>(delante);
    }
    break;
  }
  if (altos & BYTES_0x80) alto = true;
#endif
  for (; j < texto.size(); ++j) {
    const auto b = static_cast<unsigned char>(texto[j]);
    if (b < 0x20 || b == '"' || b == '\\') break;
    if (b >= 0x80) alto = true;
  }
  return j;
}

}  // namespace sendal
