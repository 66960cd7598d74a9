#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/piezas.h"

namespace sendal {
namespace {

std::vector<std::string> partir_de_uno_en_uno(std::string_view texto) {
  std::vector<std::string> piezas(1);
  for (const char c : texto) {
    if (c == '&') {
      piezas.emplace_back();
    } else {
      piezas.back() += c;
    }
  }
  return piezas;
}

std::vector<std::string> partir(std::string_view texto, std::size_t como_mucho = SIZE_MAX) {
  std::vector<std::string> piezas;
  por_piezas(texto, '&', [&piezas, como_mucho](std::string_view pieza) {
    piezas.emplace_back(pieza);
    return piezas.size() < como_mucho;
  });
  return piezas;
}

// The separators are found a block of sixteen at a time, then byte by byte in the tail: every length up
// to three blocks, with a separator on each place alone, on each pair of neighbouring places and on
// every place, shows a piece lost or cut wrong at a block's edge.
TEST(Piezas, CadaSeparadorEnCadaLugar) {
  for (std::size_t largo = 0; largo <= 48; ++largo) {
    const std::string letras = [largo] {
      std::string texto;
      for (std::size_t i = 0; i < largo; ++i) texto += static_cast<char>('a' + i % 26);
      return texto;
    }();
    std::vector<std::string> textos = {letras, std::string(largo, '&')};
    for (std::size_t i = 0; i < largo; ++i) {
      textos.push_back(letras);
      textos.back()[i] = '&';
      if (i + 1 < largo) {
        textos.push_back(textos.back());
        textos.back()[i + 1] = '&';
      }
    }
    for (const std::string& texto : textos) EXPECT_EQ(partir(texto), partir_de_uno_en_uno(texto)) << texto;
  }
}

TEST(Piezas, ParaCuandoSeLePide) {
  const std::string texto = std::string(20, 'x') + "&a&b&" + std::string(30, 'y') + "&c";
  EXPECT_EQ(partir(texto, 1), (std::vector<std::string>{std::string(20, 'x')}));
  EXPECT_EQ(partir(texto, 3), (std::vector<std::string>{std::string(20, 'x'), "a", "b"}));
  EXPECT_EQ(partir(texto, 4), (std::vector<std::string>{std::string(20, 'x'), "a", "b", std::string(30, 'y')}));
}

}  // namespace
}  // namespace sendal
