/*
 * Checks how calcular_estado turns a ConexionNucleo into an Estado, with the surroundings
 * replaced: a waiting child fills the process slot, a script plays nft, and both clocks are plain
 * members the tests move by hand. Rates come from the difference with the sample the previous call
 * left in the connection, so the order of calls and the clock steps between them decide the
 * expected numbers. Broken locks and queries that fail or hang are covered as well. The last two
 * tests call consultar_trafico directly to fix which query outputs count as an answer.
 */
#include "xray_manager/calcular_estado.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "apoyo/cerrojo_roto.h"
#include "apoyo/directorio_temporal.h"
#include "apoyo/procesos.h"
#include "apoyo/variable_entorno.h"
#include "xray_manager/trafico.h"

// The state computed against a held child that is not the core (so no port is opened) and the stand-in
// core's statistics query, whose answer the test fixes through its environment switches.
namespace sendal {
namespace {

using prueba::DirectorioTemporal;
using prueba::romper;
using prueba::VariableEntorno;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path NUCLEO = fs::path(SENDAL_DIR_BINARIOS) / "xray";
const fs::path AYUDANTE = SENDAL_AYUDANTE;

// The inbound entry with 999 is a decoy: a reader that added it to the uplink would break the
// exact byte counts expected below.
std::string estadisticas(std::uint64_t subida, std::uint64_t bajada) {
  return R"({"stat":[{"name":"outbound>>>proxy>>>traffic>>>uplink","value":)" + std::to_string(subida) +
         R"(},{"name":"outbound>>>proxy>>>traffic>>>downlink","value":)" + std::to_string(bajada) +
         R"(},{"name":"inbound>>>socks>>>traffic>>>uplink","value":999}]})";
}

class CalcularEstado : public ::testing::Test {
 protected:
  // The fixture prepares an nft that succeeds and leaves a trace, which is how nft_usado() can
  // tell whether the state probed the firewall.
  CalcularEstado() {
    const auto nft = directorio_ / "nft";
    std::ofstream(nft) << "#!/bin/sh\n: > \"${0%/*}/nft_usado\"\nexit 0\n";
    fs::permissions(nft, fs::perms::owner_all);
    entorno_.programa_nft = nft;
    // Both clocks read members through this, so a test moves time by assigning to monotono_ or
    // pared_. Rates follow the first and the start and duration follow the second, which lets a
    // test move one without the other.
    entorno_.reloj_monotono = [this] { return monotono_; };
    entorno_.reloj_pared = [this] { return pared_; };
  }

  // Puts a live child in the slot, which is enough to read as connected. The ASSERT leaves only
  // this helper, so after a failed launch the calling test still runs on with an empty slot.
  void sostener_proceso() {
    auto hijo = lanzar({.ejecutable = AYUDANTE, .argumentos = {"esperar"}});
    ASSERT_TRUE(hijo.has_value());
    *conexion_.proceso_nucleo.bloquear() = std::move(*hijo);
  }

  Estado calcular(std::uint64_t subida, std::uint64_t bajada) {
    const VariableEntorno salida("SENDAL_NUCLEO_STATS", estadisticas(subida, bajada));
    return calcular_estado(conexion_, NUCLEO, entorno_);
  }

  // Copies the sample out while the temporary lock is held, so the comparison that follows works
  // on a value of its own.
  std::optional<MuestraTrafico> muestra() { return *conexion_.muestra_anterior.bloquear(); }
  bool nft_usado() const { return fs::exists(directorio_ / "nft_usado"); }

  DirectorioTemporal directorio_;
  ConexionNucleo conexion_;
  EntornoEstado entorno_;
  std::chrono::steady_clock::time_point monotono_ = std::chrono::steady_clock::time_point{} + 1000s;
  // A whole number of seconds, so the expected inicio_unix values can be worked out from
  // 1'700'000'000 without rounding of their own.
  std::chrono::system_clock::time_point pared_ = std::chrono::system_clock::time_point{} + 1'700'000'000s;
};

// The slot is empty, yet a sample, a start and a statistics answer are all in place. The result
// must still equal a default Estado, and the old sample must go so that a later connection is not
// measured against it.
TEST_F(CalcularEstado, SinNucleoRespondeDesconectadoVaciaLaMuestraYNoSondea) {
  *conexion_.muestra_anterior.bloquear() = MuestraTrafico{monotono_, 1, 2};
  *conexion_.inicio_conexion.bloquear() = pared_;
  const auto estado = calcular(100, 200);
  EXPECT_EQ(estado, Estado{});
  EXPECT_EQ(muestra(), std::nullopt);
  EXPECT_TRUE(conexion_.inicio_conexion.bloquear()->has_value()) << "left as it is";
  // No marker file means the nft script was never run.
  EXPECT_FALSE(nft_usado());
}

TEST_F(CalcularEstado, UnNucleoQueMurioSeLeeDesconectadoYSeQuedaEnElHueco) {
  auto hijo = lanzar({.ejecutable = AYUDANTE, .argumentos = {"salir", "0"}});
  ASSERT_TRUE(hijo.has_value());
  // Waits for the exit first, so the state is computed over a child that has certainly ended. The
  // limit of 60 s is there only for a child that never exits.
  ASSERT_TRUE(hijo->esperar_hasta(std::chrono::steady_clock::now() + 60s).has_value());
  *conexion_.proceso_nucleo.bloquear() = std::move(*hijo);
  EXPECT_EQ(calcular(100, 200), Estado{});
  // Computing the state reports the death but does not empty the slot; whoever relies on the slot
  // being cleared has to do it elsewhere.
  EXPECT_TRUE(conexion_.proceso_nucleo.bloquear()->has_value());
}

// With no earlier sample there is nothing to subtract, so the first call reports its totals with
// zero rates and stores them. The second, 2 s later, gives (2000 - 1000) / 2 = 500 up and (9000 -
// 5000) / 2 = 2000 down.
TEST_F(CalcularEstado, LaPrimeraLlamadaFijaLaBaseYLaSiguienteMideContraElla) {
  sostener_proceso();
  auto primera = calcular(1000, 5000);
  EXPECT_TRUE(primera.conectado);
  EXPECT_EQ(primera.subida_bytes, 1000u);
  EXPECT_EQ(primera.bajada_bytes, 5000u);
  EXPECT_EQ(primera.subida_bps, 0u);
  EXPECT_EQ(primera.bajada_bps, 0u);
  // dns_protegido stays without a value even when connected, which is different from false.
  EXPECT_EQ(primera.protecciones,
            (Protecciones{.killswitch_activo = true, .ipv6_bloqueado = true, .dns_protegido = std::nullopt}));
  EXPECT_TRUE(nft_usado());
  // The stored sample carries the monotonic time of the call, which the next call needs as its
  // divisor.
  EXPECT_EQ(muestra(), (MuestraTrafico{monotono_, 1000, 5000}));

  monotono_ += 2s;
  const auto segunda = calcular(2000, 9000);
  EXPECT_EQ(segunda.subida_bps, 500u);
  EXPECT_EQ(segunda.bajada_bps, 2000u);
  EXPECT_EQ(muestra(), (MuestraTrafico{monotono_, 2000, 9000}));
}

// A gap of 0.2 s is below the 0.3 s floor, so the rate is zero, but the sample is still replaced.
// One second later the uplink gives (1600 - 600) / 1 = 1000; measured from the first call it would
// have been 1600 / 1.2, about 1333.
TEST_F(CalcularEstado, MenosDeTresDecimasDanTasaCeroPeroRenuevanLaBase) {
  sostener_proceso();
  calcular(0, 0);
  monotono_ += 200ms;
  const auto corta = calcular(600, 600);
  EXPECT_EQ(corta.subida_bps, 0u);
  EXPECT_EQ(muestra(), (MuestraTrafico{monotono_, 600, 600}));
  monotono_ += 1s;
  EXPECT_EQ(calcular(1600, 600).subida_bps, 1000u) << "measured from the short call, not from the first";
}

// A failed query is treated as counters at zero, and those zeros become the new base. The next
// rates are therefore 9000 / 1.5 = 6000 and 3000 / 1.5 = 2000, not differences from the 5000 seen
// before the failure.
TEST_F(CalcularEstado, UnaConsultaFallidaCuentaCeroYLaSiguienteMideDesdeCero) {
  sostener_proceso();
  calcular(5000, 5000);
  monotono_ += 1s;
  {
    // The core still has 7000 set as its answer here; the exit code alone makes the query count as
    // failed. The block ends the variable's life before the next call.
    const VariableEntorno codigo("SENDAL_NUCLEO_STATS_SALIDA", "1");
    const auto fallida = calcular(7000, 7000);
    EXPECT_EQ(fallida.subida_bytes, 0u);
    EXPECT_EQ(fallida.subida_bps, 0u);
  }
  EXPECT_EQ(muestra(), (MuestraTrafico{monotono_, 0, 0}));
  monotono_ += 1500ms;
  const auto siguiente = calcular(9000, 3000);
  EXPECT_EQ(siguiente.subida_bps, 6000u);
  EXPECT_EQ(siguiente.bajada_bps, 2000u);
}

// Going from 5000 to 10 must give zero rather than an unsigned difference that wraps to a huge
// number. The directions are judged apart: the downlink still gives (1100 - 100) / 1 = 1000.
TEST_F(CalcularEstado, UnContadorQueBajaDaTasaCero) {
  sostener_proceso();
  calcular(5000, 100);
  monotono_ += 1s;
  const auto estado = calcular(10, 1100);
  EXPECT_EQ(estado.subida_bps, 0u);
  EXPECT_EQ(estado.bajada_bps, 1000u);
}

// The start lies 90.5 s back. The duration drops the fraction and gives 90, while the start
// instant, 1'699'999'909.5, is cut to 1'699'999'909, which is 91 below the present second. The two
// fields therefore need not add up to now.
TEST_F(CalcularEstado, DuracionInicioYNodoSalenDeLosRegistrosDeLaConexion) {
  sostener_proceso();
  *conexion_.nodo_actual.bloquear() = Nodo({.label = "Madrid"});
  *conexion_.inicio_conexion.bloquear() = pared_ - 90s - 500ms;
  const auto estado = calcular(0, 0);
  EXPECT_EQ(estado.nodo, "Madrid");
  EXPECT_EQ(estado.duracion_s, 90u);
  EXPECT_EQ(estado.inicio_unix, 1'700'000'000u - 91u);

  *conexion_.inicio_conexion.bloquear() = pared_ + 10s;
  // A wall clock set back can leave the start ahead of now. Only the duration is lost then; the
  // start is still reported as recorded.
  const auto futuro = calcular(0, 0);
  EXPECT_EQ(futuro.duracion_s, std::nullopt) << "now precedes the start";
  EXPECT_EQ(futuro.inicio_unix, 1'700'000'010u);

  *conexion_.inicio_conexion.bloquear() = std::chrono::system_clock::time_point{} - 1s;
  // inicio_unix is unsigned, so an instant before 1970 has no value to give.
  EXPECT_EQ(calcular(0, 0).inicio_unix, std::nullopt) << "the start precedes the epoch";
}

// With the sample's lock broken, the totals, the node and the protections are still filled in, but
// rates, duration and start are not. The uplink would otherwise give 1000 / 1 = 1000, so the zero
// shows that the sample was really skipped.
TEST_F(CalcularEstado, UnCerrojoDeMuestraRotoDaTasasCeroSinDuracionYNoTocaLaMuestra) {
  sostener_proceso();
  *conexion_.nodo_actual.bloquear() = Nodo({.label = "Lisboa"});
  *conexion_.inicio_conexion.bloquear() = pared_ - 5s;
  *conexion_.muestra_anterior.bloquear() = MuestraTrafico{monotono_, 0, 0};
  romper(conexion_.muestra_anterior);
  monotono_ += 1s;

  const auto estado = calcular(1000, 1000);
  EXPECT_TRUE(estado.conectado);
  EXPECT_EQ(estado.subida_bytes, 1000u);
  EXPECT_EQ(estado.subida_bps, 0u);
  EXPECT_EQ(estado.bajada_bps, 0u);
  EXPECT_EQ(estado.duracion_s, std::nullopt);
  EXPECT_EQ(estado.inicio_unix, std::nullopt);
  EXPECT_EQ(estado.nodo, "Lisboa");
  EXPECT_EQ(estado.protecciones.killswitch_activo, true);
  // The time is that of the sample stored before the clock moved, so the broken slot was not
  // rewritten.
  EXPECT_EQ(muestra(), (MuestraTrafico{monotono_ - 1s, 0, 0}));

  // Emptying the process slot leads to the disconnected answer, which normally clears the sample.
  conexion_.proceso_nucleo.bloquear()->reset();
  EXPECT_EQ(calcular(0, 0), Estado{});
  EXPECT_EQ(muestra(), (MuestraTrafico{monotono_ - 1s, 0, 0})) << "a disconnected answer skips the emptying too";
}

// The broken locks are not handled alike. Those of the start and the node make their fields read
// as absent, though both hold values here, whereas the process slot is used in spite of its broken
// lock, so conectado stays true.
TEST_F(CalcularEstado, CerrojosRotosDeInicioYNodoSeLeenVaciosYElDelProcesoSeUsaIgual) {
  sostener_proceso();
  *conexion_.nodo_actual.bloquear() = Nodo({.label = "Oslo"});
  *conexion_.inicio_conexion.bloquear() = pared_ - 5s;
  romper(conexion_.inicio_conexion);
  romper(conexion_.nodo_actual);
  romper(conexion_.proceso_nucleo);

  const auto estado = calcular(0, 0);
  EXPECT_TRUE(estado.conectado);
  EXPECT_EQ(estado.nodo, std::nullopt);
  EXPECT_EQ(estado.duracion_s, std::nullopt);
  EXPECT_EQ(estado.inicio_unix, std::nullopt);
}

// A query that never ends counts as failed once its time is up, and is not left running: otherwise one
// hung child would hold every command behind the poll, a disconnect included.
TEST_F(CalcularEstado, UnaConsultaQueNoTerminaCuentaComoFallidaYSeMata) {
  sostener_proceso();
  // Both would answer (traffic, a kill switch) if waited for past their time.
  for (const auto& [nombre, respuesta] : {std::pair{"xray_colgado", "echo '" + estadisticas(5, 6) + "'"},
                                          std::pair{"nft_colgado", std::string(":")}}) {
    const auto ruta = directorio_ / nombre;
    // Each script records its own pid in a file named after itself, then sleeps well past the 300
    // ms allowed before giving a valid answer.
    std::ofstream(ruta) << "#!/bin/sh\necho $$ > \"$0.pid\"\nsleep 5\n" << respuesta << "\n";
    fs::permissions(ruta, fs::perms::owner_all);
  }
  entorno_.programa_nft = directorio_ / "nft_colgado";
  entorno_.plazo_consulta = 300ms;

  // Called directly rather than through calcular(), because the core executable has to be the
  // hanging script.
  const auto estado = calcular_estado(conexion_, directorio_ / "xray_colgado", entorno_);
  EXPECT_TRUE(estado.conectado);
  EXPECT_EQ(estado.subida_bytes, 0u);
  EXPECT_EQ(estado.bajada_bytes, 0u);
  // An nft that does not finish in time reads as a kill switch that is off, not as an unknown one.
  EXPECT_EQ(estado.protecciones.killswitch_activo, false);
  for (const char* nombre : {"xray_colgado.pid", "nft_colgado.pid"}) {
    std::ifstream archivo(directorio_ / nombre);
    pid_t pid = 0;
    // The pid must be there, or the script never started and the check for a dead process would
    // prove nothing.
    ASSERT_TRUE(archivo >> pid) << nombre;
    EXPECT_FALSE(prueba::existe_proceso(pid)) << nombre;
  }
}

// Good JSON counts only with exit code zero: the case with code 3 prints a valid uplink of 1 and
// still gives zeros. The stray \xff must be replaced before parsing, since strict JSON text is
// UTF-8; the entry then still counts as downlink 8.
TEST(ConsultarTrafico, LeeLaSalidaDelNucleoComoUtf8YCuentaCeroSiFalla) {
  struct Caso {
    const char* nombre;
    std::string salida;
    std::optional<std::string> codigo;
    Trafico esperado;
  };
  const Caso casos[] = {
      {"correcta", R"({"stat":[{"name":"outbound>>>proxy>>>traffic>>>uplink","value":"42"}]})", std::nullopt, {42, 0}},
      {"utf8 invalido se reemplaza", "{\"stat\":[{\"name\":\"outbound>>>proxy>>>\xff downlink\",\"value\":8}]}",
       std::nullopt, {0, 8}},
      {"codigo distinto de cero", R"({"stat":[{"name":"outbound>>>proxy>>>uplink","value":1}]})", "3", {0, 0}},
      {"salida que no es json", "no json", std::nullopt, {0, 0}},
  };
  for (const auto& caso : casos) {
    const VariableEntorno salida("SENDAL_NUCLEO_STATS", caso.salida);
    const VariableEntorno codigo("SENDAL_NUCLEO_STATS_SALIDA", caso.codigo);
    EXPECT_EQ(consultar_trafico(NUCLEO, PLAZO_CONSULTA), caso.esperado) << caso.nombre;
  }
  // An executable that cannot be started gives zeros too, with no error for the caller to handle.
  EXPECT_EQ(consultar_trafico(fs::path(SENDAL_DIR_BINARIOS) / "no_existe", PLAZO_CONSULTA), Trafico{});
}

// The padding plus the answer comes to exactly 1 << 20 = 1048576 bytes in the first case, which is
// accepted. One more byte in the second and the whole output is discarded, though the JSON in it
// is the same.
TEST(ConsultarTrafico, MasDeUnMiBDeSalidaNoEsRespuesta) {
  const std::string respuesta = R"({"stat":[{"name":"outbound>>>proxy>>>uplink","value":7}]})";
  const VariableEntorno salida("SENDAL_NUCLEO_STATS", respuesta);
  for (const auto& [relleno, esperado] :
       {std::pair{(1 << 20) - respuesta.size(), Trafico{7, 0}}, std::pair{(1 << 20) - respuesta.size() + 1, Trafico{}}}) {
    const VariableEntorno espacios("SENDAL_NUCLEO_STATS_RELLENO", std::to_string(relleno));
    EXPECT_EQ(consultar_trafico(NUCLEO, PLAZO_CONSULTA), esperado) << relleno;
  }
}

}  // namespace
}  // namespace sendal
