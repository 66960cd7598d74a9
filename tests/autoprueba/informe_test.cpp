/*
 * Runs the self-test with its real parser and builder and then with deliberately broken ones,
 * comparing both the number of failed checks and the whole report text. The expected text comes
 * from one fixture, the report of a faultless run; informe_con edits the result of chosen checks
 * and the summary line, so a change in the report's layout must reach the fixture too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "autoprueba/autoprueba.h"

namespace sendal {
namespace {

// Read in binary so the comparison is byte for byte. A missing fixture is reported here and yields
// an empty text.
std::string informe_correcto() {
  std::ifstream archivo(std::string(SENDAL_DIR_PRUEBAS) + "/fixtures/informe.txt", std::ios::binary);
  EXPECT_TRUE(archivo.good());
  return {std::istreambuf_iterator<char>(archivo), {}};
}

// The correct report with the result of some checks (numbered from 1) and the summary changed.
std::string informe_con(const std::map<int, std::string>& resultados, const std::string& resumen) {
  std::istringstream entrada(informe_correcto());
  std::vector<std::string> lineas;
  for (std::string linea; std::getline(entrada, linea);) lineas.push_back(linea);
  // Byte offset where a line's result begins; the title before it is kept and everything after it
  // replaced.
  constexpr std::size_t LARGO_TITULO = 56;
  for (const auto& [comprobacion, resultado] : resultados) {
    // Two lines come before the checks, so check 1 is at index 2; at() throws if the report is
    // shorter.
    std::string& linea = lineas.at(static_cast<std::size_t>(comprobacion) + 1);
    linea = linea.substr(0, LARGO_TITULO) + resultado;
  }
  lineas.back() = resumen;
  std::string informe;
  for (const std::string& linea : lineas) informe += linea + "\n";
  return informe;
}

// The second run must print the same bytes as the first, so no result may vary between runs.
TEST(Informe, ConPiezasCorrectasNoFallaNadaYSeRepiteIgual) {
  for (int vez = 0; vez < 2; ++vez) {
    std::ostringstream salida;
    EXPECT_EQ(autoprueba(salida), 0u);
    EXPECT_EQ(salida.str(), informe_correcto());
  }
}

// Ignores its input and returns one fixed node. The quote at the end of its host is the forbidden
// character that checks 3 and 4 must find.
std::expected<Nodo, ErrorEnlace> acepta_todo(std::string_view) {
  return Nodo{.uuid = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9", .host = "1.2.3.4\"", .port = 443, .sni = "",
              .public_key = "k", .short_id = "", .fingerprint = "chrome", .flow = "", .transport = "tcp",
              .grpc_service = "", .label = "x"};
}

std::expected<Nodo, ErrorEnlace> rechaza_todo(std::string_view) {
  return std::unexpected(ErrorEnlace{TipoErrorEnlace::NoEsVless});
}

nlohmann::json registra_accesos(const Nodo& nodo) {
  nlohmann::json documento = construir_configuracion(nodo);
  documento["log"]["access"] = "/var/log/accesos.log";
  return documento;
}

// Breaks two entries in different ways: one listens on all interfaces, the other has no `listen`
// at all, which the report shows as "null".
nlohmann::json escucha_fuera(const Nodo& nodo) {
  nlohmann::json documento = construir_configuracion(nodo);
  documento["inbounds"][1]["listen"] = "0.0.0.0";
  documento["inbounds"][2].erase("listen");
  return documento;
}

nlohmann::json sin_entradas(const Nodo& nodo) {
  nlohmann::json documento = construir_configuracion(nodo);
  documento.erase("inbounds");
  return documento;
}

// Naming one member of `sujetos` leaves the other at its default, so each case breaks a single
// piece.
struct Caso {
  std::string nombre;
  SujetosAutoprueba sujetos;
  std::uint32_t fallidas;
  std::string informe;
};

// Each broken parser or builder must show up in the report; a check that meets several bad inputs
// still counts once.
TEST(Informe, PiezasRotasSeDetectan) {
  // Rejecting everything fails checks 1, 5 and 6, yet check 3 still passes with 0 accepted links,
  // since no accepted node broke an invariant.
  const Caso casos[] = {
      {"registro de accesos", {.construir = registra_accesos}, 1,
       informe_con({{6, "MAL: el nucleo registraria los destinos visitados"}}, "1 comprobacion(es) FALLIDAS.")},
      {"escucha fuera de loopback", {.construir = escucha_fuera}, 1,
       informe_con({{5, R"(MAL: escuchan en ["\"0.0.0.0\"", "null"])"}}, "1 comprobacion(es) FALLIDAS.")},
      {"sin entradas no escucha en ninguna parte", {.construir = sin_entradas}, 0,
       informe_con({{5, "BIEN (0 entradas)"}}, "Sin fallos.")},
      {"analizador que lo acepta todo", {.analizar = acepta_todo}, 4,
       informe_con({{1, R"(MAL (analizo distinto: 1.2.3.4":443))"},
                    {2, R"(MAL: se colaron ["no es vless", "uuid falso", "sin reality", "inyeccion por sni", )"
                        R"("salto de linea en host", "sin clave publica"])"},
                    {3, R"(MAL: caracter '"' colado en host: "1.2.3.4\"" — entrada: )"
                        R"("vless://3f9e61d2-c4b8-4a07-9e15-d06c2")"},
                    {4, R"(MAL: caracter '"' colado en host: "1.2.3.4\"")"}},
                   "4 comprobacion(es) FALLIDAS.")},
      {"analizador que lo rechaza todo", {.analizar = rechaza_todo}, 3,
       informe_con({{1, "MAL (el enlace no empieza por vless://)"},
                    {3, "BIEN (0 aceptadas, invariantes intactas)"},
                    {5, "MAL (no se pudo construir)"},
                    {6, "MAL: el nucleo registraria los destinos visitados"}},
                   "3 comprobacion(es) FALLIDAS.")},
  };
  for (const Caso& caso : casos) {
    std::ostringstream salida;
    EXPECT_EQ(autoprueba(salida, caso.sujetos), caso.fallidas) << caso.nombre;
    EXPECT_EQ(salida.str(), caso.informe) << caso.nombre;
  }
}

}  // namespace
}  // namespace sendal
