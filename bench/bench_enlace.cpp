#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "autoprueba/datos.h"
#include "config/configuracion.h"
#include "config/enlace.h"

namespace {

void analizar_muestra(benchmark::State& estado) {
  for (auto _ : estado) {
    auto nodo = sendal::analizar_enlace(sendal::ENLACE_DE_MUESTRA);
    benchmark::DoNotOptimize(nodo);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * sendal::ENLACE_DE_MUESTRA.size()));
}
BENCHMARK(analizar_muestra);

// Argument: the index of the extreme input (0 to 7); bytes/second shows the cost per byte of the
// gigantic ones.
void analizar_extrema(benchmark::State& estado) {
  const std::string entrada = sendal::entradas_extremas().at(static_cast<std::size_t>(estado.range(0)));
  for (auto _ : estado) {
    auto resultado = sendal::analizar_enlace(entrada);
    benchmark::DoNotOptimize(resultado);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * entrada.size()));
  estado.SetLabel(std::to_string(entrada.size()) + " bytes");
}
BENCHMARK(analizar_extrema)->DenseRange(0, 7);

void construir_y_serializar(benchmark::State& estado) {
  const sendal::Nodo nodo = *sendal::analizar_enlace(sendal::ENLACE_DE_MUESTRA);
  for (auto _ : estado) {
    std::string texto = sendal::serializar_configuracion(sendal::construir_configuracion(nodo));
    benchmark::DoNotOptimize(texto);
  }
}
BENCHMARK(construir_y_serializar);

}  // namespace

BENCHMARK_MAIN();
