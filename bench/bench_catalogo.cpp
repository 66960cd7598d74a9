#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalog/cliente_http.h"
#include "catalog/escritor_catalogo.h"
#include "catalog/firma.h"
#include "catalog/lector_catalogo.h"
#include "firmante.h"

namespace {

// A catalog of exactly the largest accepted body, made of plausible nodes (some non-ASCII text) and
// closed with white space; the same bytes on every run.
std::string catalogo_de_10_mib() {
  std::string texto = R"({"version":42,"updated":"2024-06-01T00:00:00Z","nodes":[)";
  const std::string cierre = "]}\n";
  for (int i = 0;; ++i) {
    const std::string n = std::to_string(i);
    std::string nodo = std::string(i ? "," : "") + R"({"name":"Nodo )" + n + R"( – Bogotá","countryCode":"co","flag":"🇨🇴",)"
                       R"("config_url":"vless://0b4a9c5e-7c3e-4f0a-9d6b-)" + std::string(12 - n.size(), '0') + n +
                       R"(@nodo)" + n + R"(.example.com:443?security=reality&sni=www.example.com&fp=chrome&pbk=)"
                       R"(SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&sid=6ba85179e30d4fc2&type=tcp&flow=xtls-rprx-vision#Nodo%20)" +
                       n + R"(","ping_ms":)" + std::to_string(20 + i % 300) + R"(,"isPremium":)" + (i % 7 ? "false" : "true") +
                       R"(,"origen":")" + (i % 3 ? "comunidad" : "orvane") + "\"}";
    if (texto.size() + nodo.size() + cierre.size() > sendal::LIMITE_CUERPO) break;
    texto += nodo;
  }
  texto += cierre;
  texto.append(sendal::LIMITE_CUERPO - texto.size(), ' ');
  return texto;
}

struct Datos {
  std::string documento = catalogo_de_10_mib();
  sendal::prueba::Firmante firmante = sendal::prueba::Firmante::generar(3072);
  std::string clave = firmante.clave_publica_base64();
  std::string firma = firmante.firmar_base64(documento);
  std::filesystem::path archivo = std::filesystem::temp_directory_path() / "sendal_catalogo_bench.json";

  Datos() {
    std::ofstream(archivo, std::ios::binary) << documento;
    benchmark::AddCustomContext("documento", archivo.string() + " (" + std::to_string(documento.size()) + " bytes)");
  }
};

const Datos& datos() {
  static const Datos d;
  return d;
}

void procesados(benchmark::State& estado) {
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * datos().documento.size()));
}

void verificar_y_leer(benchmark::State& estado) {
  const Datos& d = datos();
  for (auto _ : estado) {
    if (!sendal::verificar_firma(d.documento, d.firma, d.clave)) estado.SkipWithError("la firma no verifica");
    auto catalogo = sendal::leer_catalogo(d.documento);
    benchmark::DoNotOptimize(catalogo);
  }
  procesados(estado);
}
BENCHMARK(verificar_y_leer)->Unit(benchmark::kMillisecond);

void verificar(benchmark::State& estado) {
  const Datos& d = datos();
  for (auto _ : estado) benchmark::DoNotOptimize(sendal::verificar_firma(d.documento, d.firma, d.clave));
  procesados(estado);
}
BENCHMARK(verificar)->Unit(benchmark::kMillisecond);

void leer(benchmark::State& estado) {
  const Datos& d = datos();
  std::size_t nodos = 0;
  for (auto _ : estado) {
    auto catalogo = sendal::leer_catalogo(d.documento);
    if (!catalogo) estado.SkipWithError(catalogo.error().c_str());
    nodos = catalogo->nodes.size();
    benchmark::DoNotOptimize(catalogo);
  }
  estado.SetLabel(std::to_string(nodos) + " nodos");
  procesados(estado);
}
BENCHMARK(leer)->Unit(benchmark::kMillisecond);

void escribir(benchmark::State& estado) {
  const auto catalogo = *sendal::leer_catalogo(datos().documento);
  for (auto _ : estado) {
    std::string texto = sendal::escribir_catalogo(catalogo);
    benchmark::DoNotOptimize(texto);
  }
  procesados(estado);
}
BENCHMARK(escribir)->Unit(benchmark::kMillisecond);

// The floor for any check of these bytes: one SHA-256 pass, as OpenSSL's EVP computes it.
void sha256(benchmark::State& estado) {
  const Datos& d = datos();
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  for (auto _ : estado) {
    EVP_Digest(d.documento.data(), d.documento.size(), resumen, &largo, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(resumen);
  }
  std::string hex;
  for (unsigned int i = 0; i < largo; ++i) {
    char par[3];
    std::snprintf(par, sizeof par, "%02x", resumen[i]);
    hex += par;
  }
  estado.SetLabel(hex);
  procesados(estado);
}
BENCHMARK(sha256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
