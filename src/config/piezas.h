#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sendal {

// Calls `tratar(pieza)` for each `separador`-separated piece of the text, in order, while it returns
// true. A query is many short pieces: finding the separators sixteen bytes at a time in one pass costs
// much less than a search call per piece.
template <class Tratar>
void por_piezas(std::string_view texto, char separador, Tratar tratar) {
  std::size_t inicio = 0;
  const auto cortar = [&](std::size_t fin) {
    const bool seguir = tratar(texto.substr(inicio, fin - inicio));
    inicio = fin + 1;
    return seguir;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i buscado = _mm_set1_epi8(separador);
  for (; texto.size() - i >= 16; i += 16) {
    const __m128i bloque = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texto.data() + i));
    for (auto marcas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bloque, buscado))); marcas != 0;
         marcas &= marcas - 1) {
      if (!cortar(i + static_cast<std::size_t>(std::countr_zero(marcas)))) return;
    }
  }
#endif
  for (; i < texto.size(); ++i) {
    if (texto[i] == separador && !cortar(i)) return;
  }
  tratar(texto.substr(inicio));
}

}  // namespace sendal
