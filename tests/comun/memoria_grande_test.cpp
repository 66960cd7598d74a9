#include "comun/memoria_grande.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace sendal {
namespace {

// The advice is about how the pages are mapped, never about what they hold: a string prepared with
// most of its capacity already written keeps every byte, its buffer and its capacity.
TEST(MemoriaGrande, PrepararNoCambiaLoEscritoNiElBuffer) {
  for (const std::size_t capacidad : {std::size_t{0}, std::size_t{100}, std::size_t{5} << 20}) {
    SCOPED_TRACE(capacidad);
    std::string texto;
    texto.reserve(capacidad);
    for (std::size_t i = 0; i + 1 < texto.capacity(); ++i) texto += static_cast<char>('a' + i % 23);
    const std::string antes = texto;
    const char* buffer = texto.data();
    const std::size_t reservado = texto.capacity();

    preparar_para_llenar(texto);

    EXPECT_EQ(texto, antes);
    EXPECT_EQ(texto.data(), buffer);
    EXPECT_EQ(texto.capacity(), reservado);
  }
}

}  // namespace
}  // namespace sendal
