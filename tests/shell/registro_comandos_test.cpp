#include "shell/registro_comandos.h"

#include <gtest/gtest.h>

namespace sendal::shell {
namespace {

class Puente : public ::testing::Test {
 protected:
  void SetUp() override {
    registro_.registrar({"eco", {"enlace"}, [this](const ArgumentosComando& argumentos) -> RespuestaComando {
                           ++ejecuciones_;
                           return "\"" + argumentos.at("enlace") + "\"";
                         }});
  }
  RegistroComandos registro_;
  int ejecuciones_ = 0;
};

TEST_F(Puente, ElArgumentoLlegaTalCual) {
  EXPECT_EQ(registro_.despachar("eco", R"({"enlace":"  vless://x  ","otro":1})"), "\"  vless://x  \"");
  EXPECT_EQ(ejecuciones_, 1);
}

TEST_F(Puente, ArgumentosQueFaltanOSonDeOtroTipoSeRechazanSinEjecutar) {
  struct Caso {
    const char* argumentos;
    const char* error;
  };
  const Caso casos[] = {
      {"{}", "invalid args `enlace` for command `eco`: missing field `enlace`"},
      {R"({"Enlace":"x"})", "invalid args `enlace` for command `eco`: missing field `enlace`"},
      {R"({"enlace":5})", "invalid args `enlace` for command `eco`: invalid type: integer `5`, expected a string"},
      {R"({"enlace":null})", "invalid args `enlace` for command `eco`: invalid type: null, expected a string"},
      {R"({"enlace":true})",
       "invalid args `enlace` for command `eco`: invalid type: boolean `true`, expected a string"},
      {R"({"enlace":["x"]})", "invalid args `enlace` for command `eco`: invalid type: sequence, expected a string"},
      {"no es json", "invalid args `enlace` for command `eco`: missing field `enlace`"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(registro_.despachar("eco", caso.argumentos), std::unexpected(std::string(caso.error))) << caso.argumentos;
  }
  EXPECT_EQ(ejecuciones_, 0);
}

TEST_F(Puente, UnNombreDesconocidoNoSeAtiende) {
  EXPECT_EQ(registro_.despachar("Eco", R"({"enlace":"x"})"), std::unexpected(std::string("Command Eco not found")));
  EXPECT_EQ(ejecuciones_, 0);
}

}  // namespace
}  // namespace sendal::shell
