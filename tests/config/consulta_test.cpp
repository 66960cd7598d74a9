#include <gtest/gtest.h>

#include <string>

#include "config/consulta.h"

namespace sendal {
namespace {

TEST(Consulta, PrimeraAparicionSinMayusculasNiDecodificarLaClave) {
  const ValoresConsulta valores = leer_consulta("SNI=uno&sni=dos&%73id=x&Sid=y&servicename=a&serviceName=b&fp=");
  EXPECT_EQ(valores[ClaveConsulta::Sni], "uno");
  EXPECT_EQ(valores[ClaveConsulta::Sid], "y");
  EXPECT_EQ(valores[ClaveConsulta::ServiceName], "a");
  EXPECT_EQ(valores[ClaveConsulta::Fp], "");
  EXPECT_EQ(valores[ClaveConsulta::Pbk], "");
}

TEST(Consulta, PiezasSaltadasYValoresSinDecodificar) {
  const ValoresConsulta valores = leer_consulta("=sni&&pbk&sni&pbk==3&sid=%34&type=a=b&flow=x&flow=y");
  EXPECT_EQ(valores[ClaveConsulta::Pbk], "=3");
  EXPECT_EQ(valores[ClaveConsulta::Sid], "%34");
  EXPECT_EQ(valores[ClaveConsulta::Type], "a=b");
  EXPECT_EQ(valores[ClaveConsulta::Flow], "x");
  EXPECT_EQ(valores[ClaveConsulta::Sni], "");
}

TEST(Consulta, UnaClaveQueEmpiezaComoUnaConocidaNoLoEs) {
  const ValoresConsulta valores =
      leer_consulta("snix=1&sni2=2&fpx=3&securityx=4&servicenames=5&pbk_=6&flow-=7&typ=8&sid&s=9&SEcurITY=bien");
  for (const ClaveConsulta clave : {ClaveConsulta::Sni, ClaveConsulta::Fp, ClaveConsulta::ServiceName,
                                    ClaveConsulta::Pbk, ClaveConsulta::Flow, ClaveConsulta::Type, ClaveConsulta::Sid}) {
    EXPECT_EQ(valores[clave], "") << static_cast<int>(clave);
  }
  EXPECT_EQ(valores[ClaveConsulta::Security], "bien");
}

TEST(Consulta, PrimeraAparicionVaciaTambienGana) {
  EXPECT_EQ(leer_consulta("pbk=&pbk=k")[ClaveConsulta::Pbk], "");
}

TEST(Consulta, SoloLasPrimeras32PiezasContandoLasSaltadas) {
  // The values are views into the query, so the query must outlive them.
  const std::string consulta = std::string(31, '&') + "security=a&pbk=b";
  const ValoresConsulta valores = leer_consulta(consulta);
  EXPECT_EQ(valores[ClaveConsulta::Security], "a");
  EXPECT_EQ(valores[ClaveConsulta::Pbk], "");
}

}  // namespace
}  // namespace sendal
