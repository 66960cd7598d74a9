#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/consulta.h"

namespace sendal {
namespace {

std::vector<std::pair<std::string, std::string>> pares(std::string_view consulta) {
  const ParesConsulta resultado = pares_de_consulta(consulta);
  std::vector<std::pair<std::string, std::string>> lista;
  for (std::size_t i = 0; i < resultado.cuantos; ++i) {
    lista.emplace_back(resultado.pares[i].clave, resultado.pares[i].valor);
  }
  return lista;
}

using Lista = std::vector<std::pair<std::string, std::string>>;

TEST(Consulta, PiezasSaltadasYValoresCrudos) {
  EXPECT_EQ(pares(""), Lista{});
  EXPECT_EQ(pares("a=1&&=2&b&c==3&%64=%34&D=x=y"),
            (Lista{{"a", "1"}, {"c", "=3"}, {"%64", "%34"}, {"D", "x=y"}}));
}

TEST(Consulta, SoloLasPrimeras32PiezasContandoLasSaltadas) {
  std::string consulta;
  for (int i = 0; i < 31; ++i) consulta += "&";
  consulta += "k32=v&k33=v";
  EXPECT_EQ(pares(consulta), (Lista{{"k32", "v"}}));

  std::string enorme;
  for (int i = 0; i < 50'000; ++i) enorme += "a=b&";
  EXPECT_EQ(pares_de_consulta(enorme).cuantos, 32u);
}

TEST(Consulta, PrimeraClaveQueCoincideSinMayusculasNiDecodificar) {
  const ParesConsulta lista = pares_de_consulta("SNI=uno&sni=dos&%73id=x&Sid=y");
  EXPECT_EQ(valor_de(lista, "sni"), "uno");
  EXPECT_EQ(valor_de(lista, "sid"), "y");
  EXPECT_EQ(valor_de(lista, "pbk"), "");
}

}  // namespace
}  // namespace sendal
