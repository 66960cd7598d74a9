/*
 * Tests RegistroComandos::despachar called directly, without lanes: it finds a command by name,
 * checks its declared arguments in the JSON text, runs it and checks that the reply is JSON. The
 * Puente fixture registers an "eco" command that returns its argument and counts its runs, so a
 * test can see that a refused call did not execute it.
 */
#include "shell/registro_comandos.h"

#include <gtest/gtest.h>

namespace sendal::shell {
namespace {

// Built anew for each test, so the count starts at zero; the lambda may keep this because the
// registry is a member of the same object.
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
  // The undeclared "otro" is ignored, even though it is a number, and the blanks around the link
  // survive.
  EXPECT_EQ(registro_.despachar("eco", R"({"enlace":"  vless://x  ","otro":1})"), "\"  vless://x  \"");
  EXPECT_EQ(ejecuciones_, 1);
}

TEST_F(Puente, ArgumentosQueFaltanOSonDeOtroTipoSeRechazanSinEjecutar) {
  struct Caso {
    const char* argumentos;
    const char* error;
  };
  // Columns count from 1. In the surrogate case the escape fills columns 20 to 25, and column 26
  // is the closing quote, where the second half was due. "n" is not a declared argument, yet its
  // overflow rejects the whole text because parsing comes before the argument check.
  const Caso casos[] = {
      {"{}", "invalid args `enlace` for command `eco`: missing field `enlace`"},
      {R"({"Enlace":"x"})", "invalid args `enlace` for command `eco`: missing field `enlace`"},
      {R"({"enlace":5})", "invalid args `enlace` for command `eco`: invalid type: integer `5`, expected a string"},
      {R"({"enlace":null})", "invalid args `enlace` for command `eco`: invalid type: null, expected a string"},
      {R"({"enlace":true})",
       "invalid args `enlace` for command `eco`: invalid type: boolean `true`, expected a string"},
      {R"({"enlace":["x"]})", "invalid args `enlace` for command `eco`: invalid type: sequence, expected a string"},
      // What the JSON reader says when the arguments are no JSON (a lone surrogate, escaped as the page's
      // JSON.stringify writes it, included), or are JSON but no object.
      {"no es json",
       "invalid args `enlace` for command `eco`: parse error at line 1, column 2: syntax error while parsing value "
       "- invalid literal"},
      {R"({"enlace":"vless://\ud800"})",
       "invalid args `enlace` for command `eco`: parse error at line 1, column 26: syntax error while parsing "
       "value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {R"({"enlace":"x","n":1e999})",
       "invalid args `enlace` for command `eco`: number overflow parsing '1e999'"},
      {R"(["x"])", "invalid args `enlace` for command `eco`: invalid type: sequence, expected a map"},
      // A string is quoted as the catalog reader quotes one, control characters escaped.
      {R"("a\"b\u0001\n")",
       "invalid args `enlace` for command `eco`: invalid type: string \"a\\\"b\\u{1}\\n\", expected a map"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(registro_.despachar("eco", caso.argumentos), std::unexpected(std::string(caso.error))) << caso.argumentos;
  }
  EXPECT_EQ(ejecuciones_, 0);
}

TEST_F(Puente, UnNombreDesconocidoNoSeAtiende) {
  // Names are case sensitive: "eco" is registered, "Eco" is not.
  EXPECT_EQ(registro_.despachar("Eco", R"({"enlace":"x"})"), std::unexpected(std::string("Command Eco not found")));
  EXPECT_EQ(ejecuciones_, 0);
}

TEST_F(Puente, UnaRespuestaQueNoEsJsonSeRechaza) {
  // Commands can still be added after SetUp; this one succeeds by its own account, and the refusal
  // comes from checking its text.
  registro_.registrar({"no_json", {}, [](const ArgumentosComando&) -> RespuestaComando { return "{no es json"; }});
  EXPECT_EQ(registro_.despachar("no_json", "{}"),
            std::unexpected(std::string("la respuesta del comando no_json no es JSON valido")));
}

}  // namespace
}  // namespace sendal::shell
