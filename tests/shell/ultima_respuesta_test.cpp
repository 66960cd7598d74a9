#include <gtest/gtest.h>

#include <string>

#include "shell/objeto_g.h"
#include "shell/peculiaridades_webkit.h"

namespace sendal::shell {
namespace {

std::string texto(JSCValue* valor) {
  const TextoG cadena = TextoG::adoptar(jsc_value_to_string(valor));
  return cadena.get();
}

// The page must never get an earlier answer once the text has changed, nor a value of another context.
TEST(UltimaRespuesta, SoloDevuelveElMismoValorParaElMismoTextoEnElMismoContexto) {
  const auto contexto = ObjetoG<JSCContext>::adoptar(jsc_context_new());
  const auto otro = ObjetoG<JSCContext>::adoptar(jsc_context_new());
  UltimaRespuesta ultima;

  JSCValue* primera = ultima.valor(contexto.get(), R"({"conectado":false})");
  EXPECT_EQ(texto(primera), R"({"conectado":false})");
  EXPECT_EQ(ultima.valor(contexto.get(), R"({"conectado":false})"), primera);

  JSCValue* cambiada = ultima.valor(contexto.get(), R"({"conectado":true})");
  EXPECT_EQ(texto(cambiada), R"({"conectado":true})");
  EXPECT_EQ(jsc_value_get_context(cambiada), contexto.get());

  JSCValue* en_otro = ultima.valor(otro.get(), R"({"conectado":true})");
  EXPECT_EQ(jsc_value_get_context(en_otro), otro.get());
  EXPECT_EQ(texto(en_otro), R"({"conectado":true})");

  // Back to the first context with the same text: a value of that context again, never the other's.
  JSCValue* de_vuelta = ultima.valor(contexto.get(), R"({"conectado":true})");
  EXPECT_EQ(jsc_value_get_context(de_vuelta), contexto.get());
  EXPECT_EQ(texto(de_vuelta), R"({"conectado":true})");
}

// The poll's answers are a few hundred bytes; a catalog's megabytes are never held on to.
TEST(UltimaRespuesta, SoloGuardaRespuestasPequenas) {
  EXPECT_TRUE(UltimaRespuesta::guardable(std::string(2000, 'x')));
  EXPECT_FALSE(UltimaRespuesta::guardable(std::string(10 << 20, 'x')));
}

}  // namespace
}  // namespace sendal::shell
