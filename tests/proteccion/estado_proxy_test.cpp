/*
 * Checks the JSON text form of an EstadoProxy in both directions. The first test runs a table of
 * texts through leer_estado_proxy and compares each result with the expected record or nullopt.
 * The second fixes the exact text that escribir_estado_proxy produces, key order included, and
 * then reads it back to show that nothing is lost on the way.
 */
#include "proteccion/estado_proxy.h"

#include <gtest/gtest.h>

namespace sendal {
namespace {

TEST(LeerEstadoProxy, ExigeLasTresClavesConSusTiposYSoloEspaciosDetras) {
  const EstadoProxy guardado{true, "127.0.0.1:3128", "localhost,127.0.0.1"};
  struct Caso {
    const char* texto;
    std::optional<EstadoProxy> esperado;
  };
  // Key order, whitespace around the object and unknown keys make no difference. A missing key, a
  // value of another JSON type, a second value after the object, an outer array, a cut-off object,
  // a leading UTF-8 byte order mark and empty text each give nullopt.
  const Caso casos[] = {
      {R"({"activo":true,"servidor":"127.0.0.1:3128","excepciones":"localhost,127.0.0.1"})", guardado},
      {R"(  {"excepciones":"localhost,127.0.0.1","servidor":"127.0.0.1:3128","activo":true} )"
       "\n\t",
       guardado},
      {R"({"activo":true,"servidor":"127.0.0.1:3128","excepciones":"localhost,127.0.0.1","otra":[1,{}]})", guardado},
      {R"({"activo":false,"servidor":"","excepciones":""})", EstadoProxy{false, "", ""}},
      {R"({"servidor":"s","excepciones":"e"})", std::nullopt},
      {R"({"activo":"true","servidor":"s","excepciones":"e"})", std::nullopt},
      {R"({"activo":1,"servidor":"s","excepciones":"e"})", std::nullopt},
      {R"({"activo":true,"servidor":null,"excepciones":"e"})", std::nullopt},
      {R"({"activo":true,"servidor":"s","excepciones":["e"]})", std::nullopt},
      {R"({"activo":true,"servidor":"s","excepciones":"e"} {})", std::nullopt},
      {R"({"activo":true,"servidor":"s","excepciones":"e"} x)", std::nullopt},
      {R"([{"activo":true,"servidor":"s","excepciones":"e"}])", std::nullopt},
      {R"({"activo":true,"servidor":"s")", std::nullopt},
      {"\xEF\xBB\xBF" R"({"activo":true,"servidor":"s","excepciones":"e"})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& caso : casos) EXPECT_EQ(leer_estado_proxy(caso.texto), caso.esperado) << caso.texto;
}

TEST(EscribirEstadoProxy, LoEscritoSeLeeIgual) {
  const EstadoProxy estado{true, "proxy:8080", "*.local"};
  EXPECT_EQ(escribir_estado_proxy(estado), R"({"activo":true,"servidor":"proxy:8080","excepciones":"*.local"})");
  EXPECT_EQ(leer_estado_proxy(escribir_estado_proxy(estado)), estado);
}

}  // namespace
}  // namespace sendal
