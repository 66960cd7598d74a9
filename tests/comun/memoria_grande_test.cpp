#include "comun/memoria_grande.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace sendal {
namespace {

// The advice is about how the pages are mapped, never about what they hold: a string advised with most
// of its capacity already written keeps every byte, its buffer and its capacity, whichever advice.
TEST(MemoriaGrande, ElConsejoNoCambiaLoEscritoNiElBuffer) {
  struct Consejo {
    const char* nombre;
    void (*dar)(std::string&);
  };
  const Consejo consejos[] = {
      {"preparar_para_llenar", [](std::string& texto) { preparar_para_llenar(texto); }},
      {"pedir_paginas_grandes", [](std::string& texto) { pedir_paginas_grandes(texto.data(), texto.capacity()); }},
  };
  for (const auto& consejo : consejos) {
    for (const std::size_t capacidad : {std::size_t{0}, std::size_t{100}, std::size_t{5} << 20}) {
      SCOPED_TRACE(consejo.nombre);
      SCOPED_TRACE(capacidad);
      std::string texto;
      texto.reserve(capacidad);
      for (std::size_t i = 0; i + 1 < texto.capacity(); ++i) texto += static_cast<char>('a' + i % 23);
      const std::string antes = texto;
      const char* buffer = texto.data();
      const std::size_t reservado = texto.capacity();

      consejo.dar(texto);

      EXPECT_EQ(texto, antes);
      EXPECT_EQ(texto.data(), buffer);
      EXPECT_EQ(texto.capacity(), reservado);
    }
  }
}

}  // namespace
}  // namespace sendal
