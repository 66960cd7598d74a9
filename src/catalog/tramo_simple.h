#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sendal {

// Most of a catalog is string content, so it is passed over sixteen bytes at a time (byte by byte in
// the tail, and everywhere without SSE2): returns the position of the first byte from `desde` that ends
// a plain stretch ('"', '\\' or a control character), or the size of the text when there is none; sets
// `alto` when a byte of 0x80 or more was passed over (and leaves it as it was otherwise).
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
#endif
  for (; j < texto.size(); ++j) {
    const auto b = static_cast<unsigned char>(texto[j]);
    if (b < 0x20 || b == '"' || b == '\\') break;
    if (b >= 0x80) alto = true;
  }
  return j;
}

}  // namespace sendal
