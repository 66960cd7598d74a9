/*
 * Fixes the pure parts of the state, with no process or clock involved: reading the core's
 * statistics JSON, working out a rate, and writing an Estado or an ErrorNucleo as text. The
 * traffic and rate functions never report an error; input they cannot use becomes zero, and
 * results too large stop at the largest 64-bit value. The tests are mostly tables whose case names
 * or inputs are printed on failure. The JSON is compared as exact text, so key order is part of
 * what is checked.
 */
#include "xray_manager/trafico.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "xray_manager/calcular_estado.h"
#include "xray_manager/error_nucleo.h"
#include "xray_manager/estado.h"

namespace sendal {
namespace {

constexpr auto MAXIMO = std::numeric_limits<std::uint64_t>::max();

// Joins the entries into the outer object without adding commas, so a case with several entries
// has to carry its own.
std::string con_stat(const std::string& elementos) { return R"({"stat":[)" + elementos + "]}"; }

// An entry counts when its name starts with outbound>>>proxy>>> and names a direction after it,
// and its value is a non-negative integer, either as a number or as decimal text with an optional
// plus. An unusable entry is skipped without spoiling the others, which is why the lists of bad
// values end in a good one, such as 7 or 9.
TEST(LeerTrafico, SumaSoloLosContadoresDelProxyConValoresEnterosNoNegativos) {
  struct Caso {
    const char* nombre;
    std::string salida;
    Trafico esperado;
  };
  // 18446744073709551616 is one more than 64 bits hold, so that entry is skipped, whereas adding 2
  // to the maximum stays at the maximum instead of wrapping to 1. The prefix takes 8 + 3 + 5 + 3 =
  // 19 bytes and names no direction by itself. Faults in the document as a whole give zeros even
  // if a good entry is inside: a second value after the object, a byte order mark in front, or a
  // stat that is not an array. Trailing white space is accepted.
  const Caso casos[] = {
      {"numeros",
       con_stat(R"({"name":"outbound>>>proxy>>>traffic>>>uplink","value":100},)"
                R"({"name":"outbound>>>proxy>>>traffic>>>downlink","value":250})"),
       {100, 250}},
      {"texto decimal y con mas",
       con_stat(R"({"name":"outbound>>>proxy>>>traffic>>>uplink","value":"123"},)"
                R"({"name":"outbound>>>proxy>>>traffic>>>downlink","value":"+5"})"),
       {123, 5}},
      {"textos que no son un entero sin signo",
       con_stat(R"({"name":"outbound>>>proxy>>>uplink","value":"-5"},)"
                R"({"name":"outbound>>>proxy>>>uplink","value":"1.5"},)"
                R"({"name":"outbound>>>proxy>>>uplink","value":""},)"
                R"({"name":"outbound>>>proxy>>>uplink","value":"+"},)"
                R"({"name":"outbound>>>proxy>>>uplink","value":" 5"},)"
                R"({"name":"outbound>>>proxy>>>uplink","value":"18446744073709551616"},)"
                R"({"name":"outbound>>>proxy>>>uplink","value":"7"})"),
       {7, 0}},
      {"numeros que no son enteros no negativos",
       con_stat(R"({"name":"outbound>>>proxy>>>downlink","value":1.5},)"
                R"({"name":"outbound>>>proxy>>>downlink","value":-5},)"
                R"({"name":"outbound>>>proxy>>>downlink","value":true},)"
                R"({"name":"outbound>>>proxy>>>downlink","value":null},)"
                R"({"name":"outbound>>>proxy>>>downlink"},)"
                R"({"name":"outbound>>>proxy>>>downlink","value":9})"),
       {0, 9}},
      {"el mayor valor cabe",
       con_stat(R"({"name":"outbound>>>proxy>>>uplink","value":18446744073709551615})"), {MAXIMO, 0}},
      {"la suma no da la vuelta",
       con_stat(R"({"name":"outbound>>>proxy>>>uplink","value":18446744073709551615},)"
                R"({"name":"outbound>>>proxy>>>uplink","value":2})"),
       {MAXIMO, 0}},
      {"nombres de entradas, de otras salidas y cortos",
       con_stat(R"({"name":"inbound>>>socks>>>traffic>>>uplink","value":1},)"
                R"({"name":"inbound>>>http>>>traffic>>>downlink","value":1},)"
                R"({"name":"outbound>>>directo>>>traffic>>>uplink","value":1},)"
                R"({"name":"outbound>>>proxy>>","value":1},)"
                R"({"name":"outbound>>>proxy>>>","value":1},)"
                R"({"name":"outbound>>>proxy>>>uplink","value":3},)"
                R"({"name":"outbound>>>proxy>>>downlink","value":4})"),
       {3, 4}},
      {"el prefijo de 19 bytes solo no basta",
       con_stat(R"({"name":"outbound>>>proxy>>>","value":1})"), {0, 0}},
      {"elementos sin nombre de texto",
       con_stat(R"(7,"x",{"value":5},{"name":5,"value":5},{"name":"outbound>>>proxy>>>uplink","value":1})"), {1, 0}},
      {"stat vacio", con_stat(""), {0, 0}},
      {"sin stat", R"({"stats":[]})", {0, 0}},
      {"stat no es un array", R"({"stat":{"name":"outbound>>>proxy>>>uplink","value":1}})", {0, 0}},
      {"no es un objeto", R"([{"name":"outbound>>>proxy>>>uplink","value":1}])", {0, 0}},
      {"valor de mas detras", con_stat(R"({"name":"outbound>>>proxy>>>uplink","value":1})") + " {}", {0, 0}},
      {"espacios detras", con_stat(R"({"name":"outbound>>>proxy>>>uplink","value":1})") + " \n\t", {1, 0}},
      {"marca de orden de bytes delante", "\xEF\xBB\xBF" + con_stat(R"({"name":"outbound>>>proxy>>>uplink","value":1})"),
       {0, 0}},
      {"vacio", "", {0, 0}},
      {"texto cualquiera", "failed to dial 127.0.0.1:10810", {0, 0}},
  };
  for (const auto& caso : casos) EXPECT_EQ(leer_trafico(caso.salida), caso.esperado) << caso.nombre;
}

// The rate is the increase divided by the seconds, with the fraction dropped: 1000 / 0.3 gives
// 3333 and 10 / 3 gives 3. The floor of 0.3 s is inclusive, so 0.2999999 already gives zero, and
// so does a counter that fell or did not move.
TEST(Tasa, SoloDesdeTresDecimasDeSegundoYNuncaNegativaNiDesbordada) {
  struct Caso {
    std::uint64_t actual, anterior;
    double segundos;
    std::uint64_t esperada;
  };
  // The maximum over 0.3 s is more than 64 bits hold, and converting such a double to an integer
  // is undefined in C++, so the result has to be capped first. NaN compares false with everything,
  // so a plain check for less than 0.3 would let it through; it must give zero.
  const Caso casos[] = {
      {1000, 0, 1.0, 1000},
      {1000, 500, 2.0, 250},
      {1000, 0, 0.3, 3333},
      {10, 0, 3.0, 3},
      {1000, 0, 0.2999999, 0},
      {1000, 0, 0.0, 0},
      {500, 1000, 1.0, 0},
      {1000, 1000, 1.0, 0},
      {MAXIMO, 0, 0.3, MAXIMO},
      {MAXIMO, 0, std::numeric_limits<double>::quiet_NaN(), 0},
      {MAXIMO, 0, std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(tasa(caso.actual, caso.anterior, caso.segundos), caso.esperada)
        << caso.actual << " " << caso.anterior << " " << caso.segundos;
  }
}

// The keys appear even when disconnected: the ports keep their fixed numbers and the counters are
// 0, while fields without a value are written as null instead of being left out. A reader can thus
// tell an unknown protection from one that is off.
TEST(EstadoAJson, TreceClavesEnOrdenConNullDondeNoHayValor) {
  EXPECT_EQ(estado_a_json(Estado{}),
            R"({"conectado":false,"nodo":null,"puerto_socks":10808,"puerto_http":10809,"duracion_s":null,)"
            R"("inicio_unix":null,"subida_bytes":0,"bajada_bytes":0,"subida_bps":0,"bajada_bps":0,)"
            R"("killswitch_activo":null,"ipv6_bloqueado":null,"dns_protegido":null})");
  // The quotes in the node's name must come out escaped, and the largest counter must keep all its
  // digits, which it would lose if it passed through a double. Here null for dns_protegido stands
  // next to a real false for killswitch_activo.
  const Estado conectado{.conectado = true,
                         .nodo = "Mi \"nodo\"",
                         .duracion_s = 61,
                         .inicio_unix = 1700000000,
                         .subida_bytes = 1,
                         .bajada_bytes = MAXIMO,
                         .subida_bps = 3,
                         .bajada_bps = 4,
                         .protecciones = {.killswitch_activo = false, .ipv6_bloqueado = true, .dns_protegido = {}}};
  EXPECT_EQ(estado_a_json(conectado),
            R"({"conectado":true,"nodo":"Mi \"nodo\"","puerto_socks":10808,"puerto_http":10809,"duracion_s":61,)"
            R"("inicio_unix":1700000000,"subida_bytes":1,"bajada_bytes":18446744073709551615,"subida_bps":3,)"
            R"("bajada_bps":4,"killswitch_activo":false,"ipv6_bloqueado":true,"dns_protegido":null})");
}

// The first three kinds end their text with the detail they carry, a path or a system message. The
// last uses the way the process ended: the exit code if there is one, such as 23, or else the word
// senal and the signal number, as in senal 9.
TEST(TextoErrorNucleo, UnTextoPorTipo) {
  struct Caso {
    ErrorNucleo error;
    const char* esperado;
  };
  const Caso casos[] = {
      {{TipoErrorNucleo::NoEncontrado, "/opt/sendal/xray"}, "no se encuentra el nucleo en /opt/sendal/xray"},
      {{TipoErrorNucleo::NoArranca, "Permission denied (os error 13)"},
       "el nucleo no arranca: Permission denied (os error 13)"},
      {{TipoErrorNucleo::EscribirConfiguracion, "Not a directory (os error 20)"},
       "no se pudo escribir la configuracion: Not a directory (os error 20)"},
      {{.tipo = TipoErrorNucleo::MurioAlArrancar, .fin = {.codigo = 23, .senal = 0}},
       "el nucleo murio nada mas arrancar (codigo 23)"},
      {{.tipo = TipoErrorNucleo::MurioAlArrancar, .fin = {.codigo = std::nullopt, .senal = 9}},
       "el nucleo murio nada mas arrancar (codigo senal 9)"},
  };
  for (const auto& caso : casos) EXPECT_EQ(texto(caso.error), caso.esperado);
}

}  // namespace
}  // namespace sendal
