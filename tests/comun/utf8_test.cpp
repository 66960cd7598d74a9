#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "comun/espacios.h"
#include "comun/utf8.h"

namespace sendal {
namespace {

const std::string FFFD = "\xEF\xBF\xBD";

struct Caso {
  std::string entrada;
  std::string esperada;
};

// One U+FFFD per maximal subpart: the longest prefix of a sequence that could still have been valid.
TEST(Utf8, CadaSubparteMaximaInvalidaDaUnReemplazo) {
  const Caso casos[] = {
      {"", ""},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {FFFD, FFFD},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\x80", FFFD},
      {"\xBF\x80", FFFD + FFFD},
      {"\xC3", FFFD},
      {"\xC3(", FFFD + "("},
      {"\xC0\xAF", FFFD + FFFD},
      {"\xC1\xBF", FFFD + FFFD},
      {"\xE2\x82", FFFD},
      {"\xE2\x82x", FFFD + "x"},
      {"\xE0\x80\x80", FFFD + FFFD + FFFD},
      {"\xED\xA0\x80", FFFD + FFFD + FFFD},
      {"\xF0\x9F\x98", FFFD},
      {"\xF0\x80\x80", FFFD + FFFD + FFFD},
      {"\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
      {"\xF5\x80", FFFD + FFFD},
      {"\xFF", FFFD},
      // The example of the Unicode Standard, section 3.9.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + FFFD + FFFD + FFFD + "b" + FFFD + "c" + FFFD + FFFD + "d"},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(reparar_utf8(caso.entrada), caso.esperada) << caso.entrada;
    EXPECT_EQ(reparar_utf8(std::string(caso.entrada)), caso.esperada) << caso.entrada;
  }
}

// A valid text handed over is not copied: a catalog download of 10 MiB keeps its one buffer.
TEST(Utf8, TextoValidoCedidoConservaSuMemoria) {
  std::string texto = std::string(1000, 'a') + "\xC3\xA9" + FFFD;
  const char* datos = texto.data();
  const std::string reparado = reparar_utf8(std::move(texto));
  EXPECT_EQ(reparado.data(), datos);
}

TEST(Utf8, ExtraerCaracterQuitaSoloLaSubparteMaxima) {
  std::string_view texto = "\xE2\x82x\xF0\x9F\x98\x80";
  EXPECT_EQ(extraer_caracter(texto), U'\uFFFD');
  EXPECT_EQ(texto, "x\xF0\x9F\x98\x80");
  EXPECT_EQ(extraer_caracter(texto), U'x');
  EXPECT_EQ(extraer_caracter(texto), U'\U0001F600');
  EXPECT_TRUE(texto.empty());
}

TEST(Espacios, SoloLosDeWhiteSpaceYSoloEnLosExtremos) {
  const Caso casos[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\xC2\x85\xC2\xA0x\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A", "x"},
      {"\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAFx y\xE2\x81\x9F\xE3\x80\x80", "x y"},
      // Zero width space, word joiner and the byte-order mark are not White_Space; nor are the
      // information separators 0x1C to 0x1F.
      {"\xE2\x80\x8Bx\xE2\x81\xA0", "\xE2\x80\x8Bx\xE2\x81\xA0"},
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"\x1Fx\x1C", "\x1Fx\x1C"},
      // A lone continuation byte is not the end of a no-break space.
      {"x\xA0", "x\xA0"},
  };
  for (const Caso& caso : casos) EXPECT_EQ(recortar_espacios(caso.entrada), caso.esperada) << caso.entrada;
}

}  // namespace
}  // namespace sendal
