#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "autoprueba/entrecomillado.h"
#include "autoprueba/invariantes.h"

namespace sendal {
namespace {

CamposNodo campos_sanos() {
  return {.uuid = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9", .host = "h", .port = 443, .sni = "s",
          .public_key = "k", .short_id = "ab", .fingerprint = "chrome", .flow = "xtls-rprx-vision",
          .transport = "tcp", .grpc_service = "", .label = "\xE2\x80\xAE\xEF\xBF\xBD nombre"};
}

struct Caso {
  std::string nombre;
  void (*estropear)(CamposNodo&);
  std::optional<std::string> esperado;
};

TEST(Invariantes, PrimeraViolacionConSuTexto) {
  const Caso casos[] = {
      {"sano", [](CamposNodo&) {}, std::nullopt},
      {"comilla en uuid", [](CamposNodo& n) { n.uuid = "a\"b"; }, R"(caracter '"' colado en uuid: "a\"b")"},
      {"barra en host", [](CamposNodo& n) { n.host = "a\\b"; }, R"(caracter '\\' colado en host: "a\\b")"},
      {"salto en sni", [](CamposNodo& n) { n.sni = "a\nb"; }, R"(caracter '\n' colado en sni: "a\nb")"},
      {"retorno en clave", [](CamposNodo& n) { n.public_key = "a\rb"; },
       R"(caracter '\r' colado en clave publica: "a\rb")"},
      {"nulo en id corto", [](CamposNodo& n) { n.short_id = std::string_view("a\0b", 3); },
       R"(caracter '\0' colado en id corto: "a\0b")"},
      {"llave en huella", [](CamposNodo& n) { n.fingerprint = "{x"; }, R"(caracter '{' colado en huella: "{x")"},
      {"llave de cierre", [](CamposNodo& n) { n.host = "x}"; }, R"(caracter '}' colado en host: "x}")"},
      {"campo antes que caracter", [](CamposNodo& n) {
         n.uuid = "}";
         n.host = "\"";
       },
       R"(caracter '}' colado en uuid: "}")"},
      {"caracter antes en su orden", [](CamposNodo& n) { n.sni = "}\"\t"; }, R"(caracter '"' colado en sni: "}\"\t")"},
      {"campos antes que puerto", [](CamposNodo& n) {
         n.port = 0;
         n.fingerprint = "\\";
       },
       R"(caracter '\\' colado en huella: "\\")"},
      {"puerto 0", [](CamposNodo& n) { n.port = 0; }, "puerto 0 aceptado"},
      {"flujo desconocido", [](CamposNodo& n) { n.flow = "xtls-rprx-direct\xE2\x80\xAE"; },
       R"(flow desconocido aceptado: "xtls-rprx-direct\u{202e}")"},
      {"control en etiqueta", [](CamposNodo& n) { n.label = "a\xC2\x85"; }, "caracter de control en la etiqueta"},
      {"borrar en etiqueta", [](CamposNodo& n) { n.label = "\x7F"; }, "caracter de control en la etiqueta"},
      // Fields outside the list may hold anything: the builder writes them through a JSON library.
      {"campos sin vigilar", [](CamposNodo& n) {
         n.transport = "\"";
         n.grpc_service = "{";
       },
       std::nullopt},
  };
  for (const Caso& caso : casos) {
    CamposNodo campos = campos_sanos();
    caso.estropear(campos);
    EXPECT_EQ(comprobar_invariantes(Nodo(campos)), caso.esperado) << caso.nombre;
  }
}

TEST(Entrecomillado, EscapaLoQueNoSeVe) {
  const std::pair<std::string, std::string> casos[] = {
      {"", R"("")"},
      {"normal \xC3\xA9 \xF0\x9D\x95\x8F", "\"normal \xC3\xA9 \xF0\x9D\x95\x8F\""},
      {std::string("\"\\\t\r\n\0", 6), R"("\"\\\t\r\n\0")"},
      {"\x01\x1F\x7F\xC2\x85", R"("\u{1}\u{1f}\u{7f}\u{85}")"},
      {"\xE2\x80\xAE\xE2\x80\x8B\xEF\xBB\xBF", R"("\u{202e}\u{200b}\u{feff}")"},
      {"e\xCC\x81", R"("e\u{301}")"},
      {"\xFF", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(entrecomillado(texto), esperado);
  EXPECT_EQ(lista_entrecomillada({}), "[]");
  EXPECT_EQ(lista_entrecomillada({"a", "\"b\""}), R"(["a", "\"b\""])");
}

}  // namespace
}  // namespace sendal
