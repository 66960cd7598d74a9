/*
 * Checks the two helpers behind the self-test's messages: comprobar_invariantes, which returns the
 * text of the first broken rule of a node or nothing, and entrecomillado, which quotes a text and
 * makes invisible characters readable. The first is tested by spoiling a sound node in one way per
 * case, the second with chosen texts and then against the Unicode character database.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "autoprueba/entrecomillado.h"
#include "autoprueba/invariantes.h"
#include "comun/utf8.h"

namespace sendal {
namespace {

// The label holds a direction override and a replacement character on purpose: neither is a
// control character, so the node must still pass.
Nodo nodo_sano() {
  return Nodo{.uuid = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9", .host = "h", .port = 443, .sni = "s",
              .public_key = "k", .short_id = "ab", .fingerprint = "chrome", .flow = "xtls-rprx-vision",
              .transport = "tcp", .grpc_service = "", .label = "\xE2\x80\xAE\xEF\xBF\xBD nombre"};
}

// `estropear` is a plain function pointer, so the lambdas in the table cannot capture anything.
struct Caso {
  std::string nombre;
  void (*estropear)(Nodo&);
  std::optional<std::string> esperado;
};

TEST(Invariantes, PrimeraViolacionConSuTexto) {
  // Several cases fix the search order. Fields go first: "}" in uuid wins over a quote in host.
  // Within a field the list of characters decides, not the position in the text: in `}"` the quote
  // is reported. The port comes after those fields, so a backslash in the fingerprint hides port
  // 0.
  const Caso casos[] = {
      {"sano", [](Nodo&) {}, std::nullopt},
      {"comilla en uuid", [](Nodo& n) { n.uuid = "a\"b"; }, R"(caracter '"' colado en uuid: "a\"b")"},
      {"barra en host", [](Nodo& n) { n.host = "a\\b"; }, R"(caracter '\\' colado en host: "a\\b")"},
      {"salto en sni", [](Nodo& n) { n.sni = "a\nb"; }, R"(caracter '\n' colado en sni: "a\nb")"},
      {"retorno en clave", [](Nodo& n) { n.public_key = "a\rb"; },
       R"(caracter '\r' colado en clave publica: "a\rb")"},
      {"nulo en id corto", [](Nodo& n) { n.short_id = std::string("a\0b", 3); },
       R"(caracter '\0' colado en id corto: "a\0b")"},
      {"llave en huella", [](Nodo& n) { n.fingerprint = "{x"; }, R"(caracter '{' colado en huella: "{x")"},
      {"llave de cierre", [](Nodo& n) { n.host = "x}"; }, R"(caracter '}' colado en host: "x}")"},
      {"campo antes que caracter", [](Nodo& n) {
         n.uuid = "}";
         n.host = "\"";
       },
       R"(caracter '}' colado en uuid: "}")"},
      {"caracter antes en su orden", [](Nodo& n) { n.sni = "}\"\t"; }, R"(caracter '"' colado en sni: "}\"\t")"},
      {"campos antes que puerto", [](Nodo& n) {
         n.port = 0;
         n.fingerprint = "\\";
       },
       R"(caracter '\\' colado en huella: "\\")"},
      {"puerto 0", [](Nodo& n) { n.port = 0; }, "puerto 0 aceptado"},
      {"flujo desconocido", [](Nodo& n) { n.flow = "xtls-rprx-direct\xE2\x80\xAE"; },
       R"(flow desconocido aceptado: "xtls-rprx-direct\u{202e}")"},
      {"control en etiqueta", [](Nodo& n) { n.label = "a\xC2\x85"; }, "caracter de control en la etiqueta"},
      {"borrar en etiqueta", [](Nodo& n) { n.label = "\x7F"; }, "caracter de control en la etiqueta"},
      // Fields outside the list may hold anything: the builder writes them through a JSON library.
      {"campos sin vigilar", [](Nodo& n) {
         n.transport = "\"";
         n.grpc_service = "{";
       },
       std::nullopt},
  };
  for (const Caso& caso : casos) {
    Nodo nodo = nodo_sano();
    caso.estropear(nodo);
    EXPECT_EQ(comprobar_invariantes(nodo), caso.esperado) << caso.nombre;
  }
}

TEST(Entrecomillado, EscapaLoQueNoSeVe) {
  // The explicit length 6 keeps the final NUL. The lone byte FF is not valid UTF-8 and comes out
  // as U+FFFD.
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

// Read here on its own, apart from the build's generator: every character of the database in the
// categories that print as nothing is escaped, every other character is written as it is.
TEST(Entrecomillado, EscapaExactamenteLasCategoriasInvisiblesDeLaBaseDeUnicode) {
  // Controls, formats, line and paragraph separators, and combining marks. Spaces (Zs) are not in
  // the set, so U+00A0 must be written as it is.
  const std::set<std::string> INVISIBLES = {"Cc", "Cf", "Zl", "Zp", "Mn", "Mc", "Me"};
  std::ifstream datos(SENDAL_UNICODE_DATA);
  ASSERT_TRUE(datos) << SENDAL_UNICODE_DATA;
  std::size_t escapados = 0;
  for (std::string linea; std::getline(datos, linea);) {
    std::stringstream campos(linea);
    std::string codigo, nombre, categoria;
    std::getline(campos, codigo, ';');
    std::getline(campos, nombre, ';');
    std::getline(campos, categoria, ';');
    if (categoria == "Cs") continue;  // surrogates have no UTF-8 form
    const auto c = static_cast<char32_t>(std::stoul(codigo, nullptr, 16));
    std::string texto;
    anadir_utf8(texto, c);
    char escapado[16];
    std::snprintf(escapado, sizeof escapado, "\"\\u{%x}\"", static_cast<unsigned>(c));
    const bool invisible = INVISIBLES.contains(categoria);
    if (invisible) ++escapados;
    // Their short escapes are tested above.
    if (c == U'"' || c == U'\\' || c == U'\t' || c == U'\r' || c == U'\n' || c == U'\0') continue;
    EXPECT_EQ(entrecomillado(texto), invisible ? std::string(escapado) : "\"" + texto + "\"") << codigo << " " << nombre;
  }
  // A truncated database would satisfy the loop with few lines, so a minimum of escaped characters
  // is required.
  EXPECT_GT(escapados, 2000u) << "the database looks incomplete";
}

}  // namespace
}  // namespace sendal
