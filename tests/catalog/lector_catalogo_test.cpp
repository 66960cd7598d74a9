/*
 * Checks the catalog reader and writer against fixed texts and against each other. Tables pair a
 * JSON document with the record it must give, or with the exact error line, position included.
 * Other tests build documents in loops, to move a special byte along a string and to nest unknown
 * values very deep, or keep a catalog after the one that was read is destroyed. The writer's
 * output is compared byte for byte and then read back. Each test builds its own data, so their
 * order does not matter.
 */
#include "catalog/lector_catalogo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "catalog/escritor_catalogo.h"

namespace sendal {
namespace {

// The other fields keep their defaults, which is also what a document that leaves them out must
// give.
NodoCatalogo nodo_con_nombre(std::string_view nombre) {
  NodoCatalogo n;
  n.name = nombre;
  return n;
}

Catalogo con_version(std::uint32_t version, std::vector<NodoCatalogo> nodos = {}) {
  Catalogo c;
  c.version = version;
  c.nodes = std::move(nodos);
  return c;
}

struct CasoBueno {
  const char* nombre;
  std::string documento;
  Catalogo esperado;
};

// Each document must be accepted and give a record equal in every compared field, so a field that
// should have stayed at its default counts as much as one that was set.
TEST(LeerCatalogo, DocumentosValidosDanSuRegistro) {
  NodoCatalogo completo{.name = "Madrid",
                        .countryCode = "es",
                        .flag = "\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8",
                        .config_url = "vless://x",
                        .ping_ms = 42,
                        .isPremium = true,
                        .origen = "orvane"};
  Catalogo con_todo{.version = 7, .updated = "2024-05-01", .nodes = {completo}};
  // Expected from the list form, where position replaces the key: version, updated, nodes. Node A
  // is itself a list that stops after two of its seven fields, and node B is an object, so both
  // forms mix in one document.
  Catalogo en_listas{.version = 7, .updated = "hoy", .nodes = {NodoCatalogo{.name = "A", .countryCode = "es"}, nodo_con_nombre("B")}};
  Catalogo con_escapes;
  con_escapes.updated = "a\"b\\c/d\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80";
  // Enough nodes for the list to be moved to a larger block several times, with texts too long to sit
  // inside their string objects.
  std::string muchos_nodos = R"({"nodes":[)";
  Catalogo muchos;
  for (int i = 0; i < 1000; ++i) {
    const std::string nombre = "nodo " + std::to_string(i) + " con un nombre largo";
    // The comma goes before each node but the first, since a trailing one is an error. The inner
    // parentheses build a std::string first; two bare literals cannot be added.
    muchos_nodos += (i == 0 ? "" : ",") + (R"({"name":")" + nombre + R"("})");
    muchos.nodes.push_back(nodo_con_nombre(nombre));
  }
  muchos_nodos += "]}";

  const CasoBueno casos[] = {
      {"vacio", "{}", Catalogo{}},
      {"espacios alrededor", " \n\t{}\r\n ", Catalogo{}},
      {"nodo solo con nombre", R"({"nodes":[{"name":"Madrid"}]})", con_version(0, {nodo_con_nombre("Madrid")})},
      {"version maxima", R"({"version":4294967295})", con_version(4294967295u)},
      {"todos los campos",
       R"({"version":7,"updated":"2024-05-01","nodes":[{"name":"Madrid","countryCode":"es","flag":"🇪🇸",)"
       R"("config_url":"vless://x","ping_ms":42,"isPremium":true,"origen":"orvane"}]})",
       con_todo},
      {"claves desconocidas anidadas",
       R"({"extra":{"a":[1,{"b":null}],"c":"}]"},"version":3,"nodes":[{"name":"n","otro":[[],{},""]}],)"
       R"("mas":[true,false,-1.5e3,0,"\u0041"]})",
       con_version(3, {nodo_con_nombre("n")})},
      {"mayusculas no cuentan", R"({"Version":9,"VERSION":"x","Nodes":5})", Catalogo{}},
      {"claves desconocidas repetidas", R"({"x":1,"x":2})", Catalogo{}},
      {"forma de lista", R"([7,"hoy",[["A","es"],{"name":"B"}]])", en_listas},
      {"lista vacia", "[]", Catalogo{}},
      {"lista de nodos vacia", R"({"nodes":[]})", Catalogo{}},
      {"escapes", R"({"updated":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00"})", con_escapes},
      {"clave escrita con escapes", R"({"vers\u0069on":5})", con_version(5)},
      {"muchos nodos", muchos_nodos, muchos},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto leido = leer_catalogo(caso.documento);
    // Stops the test before the dereference below, which needs a value; the message shows the
    // reader's own error.
    ASSERT_TRUE(leido.has_value()) << texto(leido.error());
    EXPECT_EQ(*leido, caso.esperado);
  }
}

struct CasoMalo {
  std::string documento;
  std::string error;
};

// The whole error text is compared, so a change in wording or in position fails here even if the
// document is still refused.
TEST(LeerCatalogo, CadaErrorEsUnaLineaConSuPosicion) {
  // Columns start at 1. A wrong type or value points at the first character of the value:
  // {"version": takes 11 columns, so the number is at 12. A duplicate points at the second key, a
  // trailing comma at the bracket after it, and a list that is too long at its first extra
  // element. A document that ends early gives the column after its last character. Columns count
  // characters, not bytes: "ñandú" takes five columns and seven bytes, which puts the x at 30 and
  // not 32.
  const CasoMalo casos[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 12"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"version":-0})", "invalid value: integer `-0`, expected u32 at line 1 column 12"},
      {R"({"version":3.0})", "invalid type: floating point `3.0`, expected u32 at line 1 column 12"},
      {R"({"version":1e3})", "invalid type: floating point `1e3`, expected u32 at line 1 column 12"},
      {R"({"version":"7"})", R"(invalid type: string "7", expected u32 at line 1 column 12)"},
      {R"({"version":null})", "invalid type: null, expected u32 at line 1 column 12"},
      {R"({"version":1,"version":2})", "duplicate field `version` at line 1 column 14"},
      {R"({"nodes":[{"name":"a","name":"b"}]})", "duplicate field `name` at line 1 column 23"},
      {R"({"nodes":[{"name":null}]})", "invalid type: null, expected a string at line 1 column 19"},
      {R"({"nodes":[{"isPremium":5}]})", "invalid type: integer `5`, expected a boolean at line 1 column 24"},
      {R"({"nodes":[{"ping_ms":4294967296}]})", "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
      {"7", "invalid type: integer `7`, expected struct Catalogo at line 1 column 1"},
      {R"("x")", R"(invalid type: string "x", expected struct Catalogo at line 1 column 1)"},
      {"null", "invalid type: null, expected struct Catalogo at line 1 column 1"},
      {R"({"nodes":[5]})", "invalid type: integer `5`, expected struct NodoCatalogo at line 1 column 11"},
      {R"({"nodes":[true]})", "invalid type: boolean `true`, expected struct NodoCatalogo at line 1 column 11"},
      {R"({"nodes":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"updated":[]})", "invalid type: sequence, expected a string at line 1 column 12"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"{\n  \"version\": true\n}", "invalid type: boolean `true`, expected u32 at line 2 column 14"},
      {R"({"updated":"ñandú","version":x})", "expected value at line 1 column 30"},
      {R"({"version":"a\nb\u2028"})", R"(invalid type: string "a\nb\u{2028}", expected u32 at line 1 column 12)"},
      {R"({"version":1,})", "trailing comma at line 1 column 14"},
      {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
      {R"([1,"a",[],4])", "invalid length: more than 3 elements, expected struct Catalogo at line 1 column 11"},
      {R"({"nodes":[["a","b","c","d",1,true,"o","x"]]})",
       "invalid length: more than 7 elements, expected struct NodoCatalogo at line 1 column 39"},
      {R"({"version":01})", "invalid number at line 1 column 13"},
      {R"({"version":1)", "EOF while parsing an object at line 1 column 13"},
      {R"({"nodes":[)", "EOF while parsing a list at line 1 column 11"},
      {R"({"updated":"abc)", "EOF while parsing a string at line 1 column 16"},
      {"{\"updated\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {R"({"updated":"\x"})", "invalid escape at line 1 column 14"},
      {R"({"updated":"\ud800"})", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"({"updated":"\udc00"})", "lone trailing surrogate in hex escape at line 1 column 13"},
      {"{\"updated\":\"a\xff\"}", "invalid UTF-8 in string at line 1 column 14"},
      {"{\"updated\":\"\\n\xff\"}", "invalid UTF-8 in string at line 1 column 15"},
      {"{version:1}", "key must be a string at line 1 column 2"},
      {R"({"version" 1})", "expected `:` at line 1 column 12"},
      {R"({"version":1 "updated":""})", "expected `,` or `}` at line 1 column 14"},
      {R"({"nodes":[{} {}]})", "expected `,` or `]` at line 1 column 14"},
      {R"({"version":tru})", "invalid literal at line 1 column 15"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.documento);
    const auto leido = leer_catalogo(caso.documento);
    // A reader that wrongly accepts a document stops the test here, before error() is asked for on
    // a result that holds a value.
    ASSERT_FALSE(leido.has_value());
    EXPECT_EQ(texto(leido.error()), caso.error);
  }
}

// Long string content is read several bytes at a time: whatever ends a plain stretch (the closing
// quote, an escape, a control character, a byte that is not UTF-8) is found at every offset.
TEST(LeerCatalogo, CadaByteEspecialSeVeEnCualquierPosicionDeUnaCadenaLarga) {
  // With k plain bytes in front, the special byte sits at offset k, from 0 to 23. A reader that
  // takes up to 24 bytes at a time therefore meets it at every place of its first block.
  for (std::size_t k = 0; k < 24; ++k) {
    SCOPED_TRACE(k);
    const std::string antes(k, 'a');
    const std::string despues(20, 'b');
    // The opening {"updated":" fills columns 1 to 12, so the content starts at 13 and the special
    // byte is at 13 + k: for k = 5, column 18.
    const std::string columna = std::to_string(13 + k);
    // The content is pasted in as raw JSON and not escaped here, so callers pass a backslash and
    // an n, not a newline, when they want an escape.
    const auto leer_updated = [](const std::string& contenido) {
      return leer_catalogo(R"({"updated":")" + contenido + R"("})");
    };

    // Each pair holds the content as written in the document and the text it must decode to. In
    // the first one the plain stretch ends at the closing quote; in the last, é is valid UTF-8 and
    // passes through unchanged.
    for (const auto& [contenido, esperado] : {std::pair<std::string, std::string>{antes, antes},
                                              {antes + "\\n" + despues, antes + "\n" + despues},
                                              {antes + "\\\\" + despues, antes + "\\" + despues},
                                              {antes + "\xC3\xA9" + despues, antes + "\xC3\xA9" + despues}}) {
      const auto leido = leer_updated(contenido);
      ASSERT_TRUE(leido.has_value()) << texto(leido.error());
      EXPECT_EQ(leido->updated, esperado);
    }

    const auto con_control = leer_updated(antes + "\x1F" + despues);
    ASSERT_FALSE(con_control.has_value());
    EXPECT_EQ(texto(con_control.error()),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " + columna);
    // No closing quote: the document is 12 + k + 20 characters long and the error is one column
    // further, so k = 0 gives 33.
    const auto sin_cierre = leer_catalogo(R"({"updated":")" + antes + despues);
    ASSERT_FALSE(sin_cierre.has_value());
    EXPECT_EQ(texto(sin_cierre.error()), "EOF while parsing a string at line 1 column " + std::to_string(13 + k + 20));
    // The byte FF cannot appear in UTF-8. It is tried with plain text after it and right before
    // the closing quote.
    for (const std::string& contenido : {antes + "\xFF" + despues, antes + "\xFF"}) {
      const auto no_utf8 = leer_updated(contenido);
      ASSERT_FALSE(no_utf8.has_value());
      EXPECT_EQ(texto(no_utf8.error()), "invalid UTF-8 in string at line 1 column " + columna);
    }
  }
}

// A copy or a moved catalog keeps its texts once the catalog that was read is gone: plain and decoded
// texts, short ones (which sit inside a string object) and long ones.
TEST(LeerCatalogo, LosTextosSiguenEnCopiasYMovimientosDelCatalogoLeido) {
  const std::string documento =
      R"({"updated":"2024-06-01T00:00:00Z","nodes":[{"name":"N\u00f1","countryCode":"es","flag":"\ud83c\udde8\ud83c\uddf4",)"
      R"("config_url":"vless://uuid@nodo.example.com:443?security=reality#Nodo","origen":"a \"larga\" con escapes y m\u00e1s de quince bytes"},)"
      R"({"name":"x\ty","origen":"o"}]})";
  const Catalogo esperado{
      .updated = "2024-06-01T00:00:00Z",
      .nodes = {NodoCatalogo{.name = "N\xC3\xB1",
                             .countryCode = "es",
                             .flag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB4",
                             .config_url = "vless://uuid@nodo.example.com:443?security=reality#Nodo",
                             .origen = "a \"larga\" con escapes y m\xC3\xA1s de quince bytes"},
                NodoCatalogo{.name = "x\ty", .origen = "o"}}};
  struct Caso {
    const char* nombre;
    // Builds the catalog to keep out of the one that was read. It returns by value, so the result
    // does not depend on the source object staying alive.
    Catalogo (*conservar)(Catalogo& leido);
  };
  const Caso casos[] = {
      {"copia", [](Catalogo& leido) { return Catalogo(leido); }},
      {"movido", [](Catalogo& leido) { return Catalogo(std::move(leido)); }},
      {"asignado sobre otro leido",
       [](Catalogo& leido) {
         // The target already holds a decoded text of its own, so the assignment has to replace
         // existing contents and not just fill an empty catalog.
         Catalogo destino = *leer_catalogo(R"({"updated":"otro \u00e9"})");
         destino = leido;
         return destino;
       }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // On the heap, so that the reset below ends its life before the comparison; a text still
    // pointing into it would then be read from freed memory.
    auto leido = std::make_unique<Catalogo>(*leer_catalogo(documento));
    const Catalogo conservado = caso.conservar(*leido);
    leido.reset();
    EXPECT_EQ(conservado, esperado);
  }
}

// Nearly a million levels rule out a reader that uses a stack frame for each one. The known fields
// after the skipped value must still be read, which shows that the skip ended at the right
// bracket.
TEST(LeerCatalogo, UnaClaveDesconocidaSeSaltaConSuValorAnidadoAUnaProfundidadCualquiera) {
  // Lists and objects take turns; an odd count ends in a list, an even one in an object.
  for (const std::size_t niveles : {128u, 999'999u}) {
    SCOPED_TRACE(niveles);
    std::string hondo;
    // Even levels open a list and odd ones an object: three levels give [{"k":[ and 128 levels
    // give 64 * 1 + 64 * 5 = 384 characters.
    for (std::size_t k = 0; k < niveles; ++k) hondo += k % 2 ? R"({"k":)" : "[";
    std::string cierre;
    // Closes from the innermost level outwards. The test comes before the decrement, so the
    // unsigned k runs from niveles - 1 down to 0 and stops without wrapping.
    for (std::size_t k = niveles; k-- > 0;) cierre += k % 2 ? "}" : "]";
    // The same deep value is skipped twice, once at the top level and once inside a node, each
    // time with known keys behind it.
    const auto leido =
        leer_catalogo(R"({"x":)" + hondo + "1" + cierre + R"(,"nodes":[{"y":)" + hondo + "1" + cierre +
                      R"(,"name":"n"}],"version":7})");
    ASSERT_TRUE(leido.has_value()) << texto(leido.error());
    EXPECT_EQ(*leido, con_version(7, {nodo_con_nombre("n")}));

    // Skipped or not, a value must be whole: the one left open fails where the document ends.
    const auto abierto = leer_catalogo(R"({"x":)" + hondo + "1");
    ASSERT_FALSE(abierto.has_value());
    // The innermost open bracket names the error. The document has 5 + hondo.size() + 1 characters
    // and the error is one column past them: 5 + 384 + 2 = 391 for 128 levels.
    EXPECT_EQ(texto(abierto.error()), (niveles % 2 ? "EOF while parsing a list" : "EOF while parsing an object") +
                                          std::string(" at line 1 column ") + std::to_string(5 + hondo.size() + 2));
  }
}

TEST(EscribirCatalogo, MiembrosEnOrdenYCamposAusentesConSuValorPorDefecto) {
  EXPECT_EQ(escribir_catalogo(Catalogo{}), R"({"version":0,"updated":"","nodes":[]})");

  // Keys come in another order and two are unknown. The writer uses its own fixed order, drops the
  // unknown ones and writes each missing field with its default.
  const auto leido = leer_catalogo(R"({"otra":1,"nodes":[{"origen":"x","name":"n","extra":[]}],"version":2})");
  ASSERT_TRUE(leido.has_value());
  EXPECT_EQ(escribir_catalogo(*leido),
            R"({"version":2,"updated":"","nodes":[{"name":"n","countryCode":"","flag":"","config_url":"",)"
            R"("ping_ms":0,"isPremium":false,"origen":"x"}]})");
}

TEST(EscribirCatalogo, EscapesEstandarYVueltaCompleta) {
  // The NUL is added as a char because a string built from a literal would end at it.
  const std::string actualizado = std::string("a\"b\\c\x01\x1f\n\t/\xC3\xA9\x7f") + '\0';
  Catalogo c;
  c.version = 4294967295u;
  c.updated = actualizado;
  c.nodes.push_back(NodoCatalogo{.name = "\xF0\x9F\x98\x80", .ping_ms = 7, .isPremium = true});
  c.nodes.push_back(NodoCatalogo{.origen = "Orvane"});
  // This local hides the function of the same name, which is why the message below has to write
  // sendal::texto.
  const std::string texto = escribir_catalogo(c);
  EXPECT_EQ(texto,
            "{\"version\":4294967295,\"updated\":\"a\\\"b\\\\c\\u0001\\u001f\\n\\t/\\u00e9\\u007f\\u0000\",\"nodes\":["
            "{\"name\":\"\\ud83d\\ude00\",\"countryCode\":\"\",\"flag\":\"\",\"config_url\":\"\",\"ping_ms\":7,"
            "\"isPremium\":true,\"origen\":\"\"},"
            "{\"name\":\"\",\"countryCode\":\"\",\"flag\":\"\",\"config_url\":\"\",\"ping_ms\":0,"
            "\"isPremium\":false,\"origen\":\"Orvane\"}]}");
  // Reading the output back must give an equal record, including the embedded NUL and the largest
  // 32-bit version.
  const auto releido = leer_catalogo(texto);
  ASSERT_TRUE(releido.has_value()) << sendal::texto(releido.error());
  EXPECT_EQ(*releido, c);
}

}  // namespace
}  // namespace sendal
