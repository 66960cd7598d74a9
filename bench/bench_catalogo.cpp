#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/cliente_http.h"
#include "catalog/escritor_catalogo.h"
#include "catalog/firma.h"
#include "catalog/lector_catalogo.h"
#include "comun/utf8.h"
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

void escribir_archivo(const std::filesystem::path& ruta, std::string_view contenido) {
  std::ofstream(ruta, std::ios::binary).write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
}

std::string pem_clave_publica(std::string_view base64) {
  std::string pem = "-----BEGIN PUBLIC KEY-----\n";
  for (std::size_t i = 0; i < base64.size(); i += 64) pem.append(base64.substr(i, 64)).append("\n");
  return pem + "-----END PUBLIC KEY-----\n";
}

// The document, its raw signature and the public key in PEM are also written to a directory, so that
// command-line tools (sha256sum, openssl dgst -verify) can be timed on the very same pair.
struct Datos {
  std::string documento = catalogo_de_10_mib();
  sendal::prueba::Firmante firmante = sendal::prueba::Firmante::generar(3072);
  std::string clave = firmante.clave_publica_base64();
  std::vector<unsigned char> firma_cruda = firmante.firmar(documento);
  std::string firma = sendal::prueba::base64(firma_cruda);
  std::filesystem::path directorio = std::filesystem::temp_directory_path() / "sendal-catalogo-bench";

  Datos() {
    std::filesystem::create_directories(directorio);
    escribir_archivo(directorio / "catalogo.json", documento);
    escribir_archivo(directorio / "catalogo.sig",
                     std::string_view(reinterpret_cast<const char*>(firma_cruda.data()), firma_cruda.size()));
    escribir_archivo(directorio / "clave.pem", pem_clave_publica(clave));
    benchmark::AddCustomContext("directorio", directorio.string());
    benchmark::AddCustomContext("documento", std::to_string(documento.size()) + " bytes");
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
    if (!catalogo) estado.SkipWithError(sendal::texto(catalogo.error()).c_str());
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

// The largest body a download accepts, filled with empty nodes: the most records a catalog can hold
// (about 3.5 million), each written out in full.
std::string catalogo_de_nodos_vacios() {
  std::string texto = R"({"version":1,"updated":"","nodes":[{})";
  const std::string cierre = "]}";
  while (texto.size() + 3 + cierre.size() <= sendal::LIMITE_CUERPO) texto += ",{}";
  return texto + cierre;
}

// The process's resident memory now (VmRSS) or at its highest since the last reset (VmHWM), in bytes.
std::size_t memoria_residente(std::string_view campo) {
  std::ifstream estado("/proc/self/status");
  for (std::string linea; std::getline(estado, linea);) {
    if (linea.starts_with(campo)) return std::stoull(linea.substr(campo.size())) * 1024;
  }
  return 0;
}

void reiniciar_pico_residente() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The answer for the largest catalog by record count. Its buffer is above the mmap threshold, so it is
// faulted in afresh each time and the peak of resident memory during the writing is the writer's own.
void escribir_nodos_vacios(benchmark::State& estado) {
  static const auto catalogo = *sendal::leer_catalogo(catalogo_de_nodos_vacios());
  std::size_t pico = 0;
  std::size_t respuesta = 0;
  for (auto _ : estado) {
    estado.PauseTiming();
    reiniciar_pico_residente();
    const std::size_t antes = memoria_residente("VmRSS:");
    estado.ResumeTiming();
    std::string texto = sendal::escribir_catalogo(catalogo);
    benchmark::DoNotOptimize(texto);
    estado.PauseTiming();
    pico = std::max(pico, memoria_residente("VmHWM:") - antes);
    respuesta = texto.size();
    texto = {};
    estado.ResumeTiming();
  }
  estado.SetLabel(std::to_string(catalogo.nodes.size()) + " nodos");
  estado.counters["pico_bytes"] = static_cast<double>(pico);
  estado.counters["respuesta_bytes"] = static_cast<double>(respuesta);
}
BENCHMARK(escribir_nodos_vacios)->Unit(benchmark::kMillisecond);

// What a download does to its body before the check: the UTF-8 repair of the text it owns.
void reparar_cuerpo(benchmark::State& estado) {
  for (auto _ : estado) {
    estado.PauseTiming();
    std::string cuerpo = datos().documento;
    estado.ResumeTiming();
    std::string texto = sendal::reparar_utf8(std::move(cuerpo));
    benchmark::DoNotOptimize(texto);
  }
  procesados(estado);
}
BENCHMARK(reparar_cuerpo)->Unit(benchmark::kMillisecond);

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

// The data are made before the run, so that the directory is in the reported context.
int main(int argc, char** argv) {
  // When a read catalog is freed, glibc may hand its pages back to the system, and the next read then
  // faults them in again; whether it does depends on where the largest block happened to land, and on
  // a virtual machine those faults cost more than the reading. Freed memory is kept, so that every
  // iteration times the same work on the same heap.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  static_cast<void>(datos());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
