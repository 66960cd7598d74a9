// The cost of one connected `estado` poll against a running core, beside its two child programs started
// and waited for on their own, and of stopping a live core. The core is the stand-in, or the one that
// SENDAL_BANCO_NUCLEO names (bench/run passes the real one, with its geoip.dat beside it). Opens the core's
// fixed ports, so it must not run beside the tests that use them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "apoyo/directorio_temporal.h"
#include "comun/proceso.h"
#include "config/configuracion.h"
#include "xray_manager/calcular_estado.h"
#include "xray_manager/escribir_configuracion.h"
#include "xray_manager/nucleo.h"

namespace {

namespace fs = std::filesystem;

const fs::path NUCLEO = [] {
  const char* otro = std::getenv("SENDAL_BANCO_NUCLEO");
  return fs::path(otro != nullptr ? otro : SENDAL_NUCLEO);
}();

nlohmann::json documento() {
  sendal::Nodo nodo;
  nodo.uuid = "b831381d-6324-4d53-ad4f-8cda48b30811";
  nodo.host = "nodo.example";
  nodo.port = 443;
  // A key of the right form, which the real core insists on even for a node it never reaches here.
  nodo.public_key = "rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw";
  nodo.fingerprint = "chrome";
  nodo.transport = "tcp";
  return sendal::construir_configuracion(nodo);
}

// A running stand-in core for the length of one benchmark, stopped and cleaned up at its end.
class NucleoEnMarcha {
 public:
  NucleoEnMarcha() : arrancado_(sendal::iniciar_nucleo(conexion, {.nucleo = NUCLEO, .config = config_}, documento())) {}
  NucleoEnMarcha(const NucleoEnMarcha&) = delete;
  NucleoEnMarcha& operator=(const NucleoEnMarcha&) = delete;
  ~NucleoEnMarcha() { sendal::detener_nucleo(conexion, config_); }

  [[nodiscard]] bool arrancado() const { return arrancado_.has_value(); }
  sendal::ConexionNucleo conexion;

 private:
  const sendal::prueba::DirectorioTemporal directorio_;
  const std::filesystem::path config_ = directorio_ / "config.json";
  const std::expected<void, sendal::ErrorNucleo> arrancado_;
};

void estado_conectado(benchmark::State& estado) {
  NucleoEnMarcha nucleo;
  if (!nucleo.arrancado()) {
    estado.SkipWithError("the core did not start");
    return;
  }
  for (auto _ : estado) {
    auto respuesta = sendal::calcular_estado(nucleo.conexion, NUCLEO);
    benchmark::DoNotOptimize(respuesta);
  }
}
BENCHMARK(estado_conectado)->Unit(benchmark::kMillisecond);

void consulta_de_estadisticas_sola(benchmark::State& estado) {
  NucleoEnMarcha nucleo;
  if (!nucleo.arrancado()) {
    estado.SkipWithError("the core did not start");
    return;
  }
  const sendal::OpcionesProceso consulta{
      .ejecutable = NUCLEO, .argumentos = {"api", "statsquery", "--server=127.0.0.1:10810"}};
  for (auto _ : estado) {
    auto salida = sendal::ejecutar_capturando(consulta, 1 << 20);
    benchmark::DoNotOptimize(salida);
  }
}
BENCHMARK(consulta_de_estadisticas_sola)->Unit(benchmark::kMillisecond);

void sonda_nft_sola(benchmark::State& estado) {
  const sendal::OpcionesProceso sonda{.ejecutable = "nft", .argumentos = {"list", "table", "inet", "sendal"}};
  for (auto _ : estado) {
    auto fin = sendal::ejecutar(sonda);
    benchmark::DoNotOptimize(fin);
  }
}
BENCHMARK(sonda_nft_sola)->Unit(benchmark::kMillisecond);

// Each round puts a freshly spawned core in the slot (outside the timing, without the start's grace
// period) and times the kill, the reap and the file deletion.
void detener_nucleo_vivo(benchmark::State& estado) {
  const sendal::prueba::DirectorioTemporal directorio_banco;
  const auto config = directorio_banco / "config.json";
  sendal::ConexionNucleo conexion;
  for (auto _ : estado) {
    estado.PauseTiming();
    // The stop deletes config.json; without it the next core would end at once on its own.
    if (!sendal::escribir_configuracion(config, documento())) {
      estado.SkipWithError("config.json could not be written");
      break;
    }
    auto hijo = sendal::lanzar({.ejecutable = NUCLEO, .argumentos = {"run", "-c", config.string()}});
    if (!hijo) {
      estado.SkipWithError("the core did not spawn");
      break;
    }
    *conexion.proceso_nucleo.bloquear() = std::move(*hijo);
    estado.ResumeTiming();
    sendal::detener_nucleo(conexion, config);
  }
}
BENCHMARK(detener_nucleo_vivo)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
