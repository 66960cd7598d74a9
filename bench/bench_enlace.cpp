#include <benchmark/benchmark.h>

#include <cstring>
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

// The floor for any parser of the same bytes: one memchr pass over them for a byte they do not hold.
// Argument: -1 for the sample link, else the index of the extreme input.
void memchr_mismos_bytes(benchmark::State& estado) {
  const std::string entrada = estado.range(0) < 0
                                  ? std::string(sendal::ENLACE_DE_MUESTRA)
                                  : sendal::entradas_extremas().at(static_cast<std::size_t>(estado.range(0)));
  if (std::memchr(entrada.data(), '\0', entrada.size()) != nullptr) {
    estado.SkipWithError("the input holds the byte the scan looks for");
    return;
  }
  for (auto _ : estado) {
    const char* datos = entrada.data();
    benchmark::DoNotOptimize(datos);
    const void* encontrado = std::memchr(datos, '\0', entrada.size());
    benchmark::DoNotOptimize(encontrado);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * entrada.size()));
  estado.SetLabel(std::to_string(entrada.size()) + " bytes");
}
BENCHMARK(memchr_mismos_bytes)->Arg(-1)->Arg(4)->Arg(5);

void construir_y_serializar(benchmark::State& estado) {
  const sendal::Nodo nodo = *sendal::analizar_enlace(sendal::ENLACE_DE_MUESTRA);
  for (auto _ : estado) {
    std::string texto = sendal::serializar_configuracion(sendal::construir_configuracion(nodo));
    benchmark::DoNotOptimize(texto);
  }
}
BENCHMARK(construir_y_serializar);

// The serialisation alone of the same finished document: what the building adds to it.
void serializar_solo(benchmark::State& estado) {
  const nlohmann::json documento = sendal::construir_configuracion(*sendal::analizar_enlace(sendal::ENLACE_DE_MUESTRA));
  for (auto _ : estado) {
    std::string texto = sendal::serializar_configuracion(documento);
    benchmark::DoNotOptimize(texto);
  }
}
BENCHMARK(serializar_solo);

}  // namespace

BENCHMARK_MAIN();
