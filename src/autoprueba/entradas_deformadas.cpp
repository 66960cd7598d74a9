/*
 * Deforms the sample link in one of five ways, chosen by the iteration number modulo 5; iteration
 * 7, for example, inserts a fragment. The number of draws varies by case, so an input depends on
 * all earlier calls with the same generator, and repeating one means replaying from the seed.
 */
#include "autoprueba/entradas_deformadas.h"

#include "autoprueba/datos.h"

namespace sendal {

std::string entrada_deformada(std::uint32_t iteracion, GeneradorXorshift& generador) {
  constexpr std::uint64_t L = ENLACE_DE_MUESTRA.size();
  constexpr std::uint64_t MAXIMO_RUIDO = 200;
  std::string entrada(ENLACE_DE_MUESTRA);
  const std::uint64_t x1 = generador.siguiente();
  switch (iteracion % 5) {
    case 0:
      // Keeps 0 to L - 1 bytes, so the link is never whole.
      entrada.resize(x1 % L);
      break;
    case 1:
      entrada[x1 % L] = static_cast<char>(generador.siguiente() & 0xFF);
      break;
    case 2: {
      const std::string_view fragmento = FRAGMENTOS_PELIGROSOS[x1 % FRAGMENTOS_PELIGROSOS.size()];
      entrada.insert(generador.siguiente() % L, fragmento);
      break;
    }
    case 3:
      entrada.append(ENLACE_DE_MUESTRA.substr(0, x1 % L));
      break;
    default: {
      const std::uint64_t n = x1 % MAXIMO_RUIDO;
      entrada.clear();
      for (std::uint64_t i = 0; i < n; ++i) entrada += static_cast<char>(generador.siguiente() & 0xFF);
      break;
    }
  }
  return entrada;
}

}  // namespace sendal
