/*
 * Pins down the sample data used by the self-test: constants and lists are checked for content and
 * size, then the bad links go through analizar_enlace and each error is compared with a table kept
 * here. Lists and tables are paired by position, so reordering one side alone breaks the pairing.
 */
#include <gtest/gtest.h>

#include <string>

#include "autoprueba/datos.h"
#include "config/enlace.h"

namespace sendal {
namespace {

TEST(Datos, EnlaceDeMuestraPiezaAPieza) {
  // Rebuilt from the separate constants, so changing one of them without the full link shows up
  // here.
  const std::string esperado = std::string("vless://") + std::string(USUARIO_DE_MUESTRA) + "@" +
                               std::string(SERVIDOR_DE_MUESTRA) + ":443?encryption=none&flow=xtls-rprx-vision" +
                               "&security=reality&sni=" + std::string(NOMBRE_SERVIDOR_DE_MUESTRA) +
                               "&fp=chrome&pbk=" + std::string(CLAVE_DE_MUESTRA) +
                               "&sid=5f0c93d6e2a84c1d&type=tcp#Prueba";
  EXPECT_EQ(ENLACE_DE_MUESTRA, esperado);
  EXPECT_EQ(ENLACE_DE_MUESTRA.size(), 234u);
  EXPECT_EQ(CLAVE_DE_MUESTRA.size(), 43u);
}

TEST(Datos, FragmentosPeligrosos) {
  const std::string unidos = [] {
    std::string s;
    for (const std::string_view f : FRAGMENTOS_PELIGROSOS) s.append(f).append("|");
    return s;
  }();
  // The length is explicit because the text contains a NUL, which would end a plain literal.
  // Counting each fragment with its bar: 7 x 2 + 3 x 4 + 4 + 5 = 35.
  EXPECT_EQ(unidos, std::string("\"|\\|\n|\r|\0|{|}|%00|%22|../|\xE2\x80\xAE|\xF0\x9D\x95\x8F|", 35));
}

TEST(Datos, CadaEnlaceManipuladoCaePorSuRazon) {
  const ErrorEnlace esperados[] = {
      {TipoErrorEnlace::NoEsVless},
      {TipoErrorEnlace::FaltaUsuario},
      {TipoErrorEnlace::NoEsReality},
      {TipoErrorEnlace::CaracterNoPermitido, CampoEnlace::NombreDeServidor},
      {TipoErrorEnlace::CaracterNoPermitido, CampoEnlace::Servidor},
      {TipoErrorEnlace::FaltaClavePublica},
  };
  const std::vector<EnlaceManipulado> enlaces = enlaces_manipulados();
  // Must stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(enlaces.size(), std::size(esperados));
  EXPECT_EQ(enlaces[0].enlace, "https://example.com/");
  for (std::size_t i = 0; i < enlaces.size(); ++i) {
    const auto resultado = analizar_enlace(enlaces[i].enlace);
    ASSERT_FALSE(resultado.has_value()) << enlaces[i].descripcion;
    EXPECT_EQ(resultado.error(), esperados[i]) << enlaces[i].descripcion;
  }
}

TEST(Datos, EntradasExtremas) {
  const std::vector<std::string> entradas = entradas_extremas();
  ASSERT_EQ(entradas.size(), 8u);
  EXPECT_EQ(entradas[4].size(), 100'012u);
  EXPECT_EQ(entradas[5].size(), 100'014u);
  EXPECT_EQ(entradas[6].size(), 8u + 36u + 7u + 200'000u);
  // Seven errors for eight inputs: the loop is bounded by this table, and the last input, which
  // parses, is checked after it.
  const TipoErrorEnlace esperados[] = {
      TipoErrorEnlace::NoEsVless,    TipoErrorEnlace::FaltaUsuario, TipoErrorEnlace::FaltaUsuario,
      TipoErrorEnlace::FaltaUsuario, TipoErrorEnlace::FaltaUsuario, TipoErrorEnlace::FaltaUsuario,
      TipoErrorEnlace::NoEsReality,
  };
  for (std::size_t i = 0; i < std::size(esperados); ++i) {
    const auto resultado = analizar_enlace(entradas[i]);
    ASSERT_FALSE(resultado.has_value()) << i;
    EXPECT_EQ(resultado.error().tipo, esperados[i]) << i;
  }
  const auto octava = analizar_enlace(entradas[7]);
  ASSERT_TRUE(octava.has_value());
  EXPECT_EQ(octava->label, "h:443");
}

}  // namespace
}  // namespace sendal
