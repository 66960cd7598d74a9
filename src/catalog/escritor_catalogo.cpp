/*
 * Serializes a catalog to JSON by running one template twice over the same records. The first pass
 * goes to `Medida`, which adds up lengths, and the second to `Escritura`, which appends to the
 * string reserved from that total. Both passes share `escribir`, so the layout is written down
 * once and the two cannot disagree on it.
 */
#include "catalog/escritor_catalogo.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "comun/cadena_json.h"

namespace sendal {
namespace {

// Where the writing goes: `Medida` only counts the bytes, so the answer is reserved once at its exact
// size and then written without growing.
struct Medida {
  std::size_t largo = 0;
  void literal(std::string_view texto) { largo += texto.size(); }
  void cadena(std::string_view texto) { largo += largo_cadena_json(texto); }
};

// Offers the same two calls as `Medida`. It holds a reference, so the string must outlive it.
struct Escritura {
  std::string& destino;
  void literal(std::string_view texto) { destino.append(texto); }
  void cadena(std::string_view texto) { anadir_cadena_json(destino, texto); }
};

template <class Salida>
void numero(Salida& salida, std::uint32_t valor) {
  // Ten characters hold the largest 32-bit value, 4294967295, so `to_chars` cannot run out of
  // room; it writes no terminator, hence the explicit length.
  char cifras[10];
  const auto fin = std::to_chars(cifras, cifras + sizeof cifras, valor).ptr;
  salida.literal(std::string_view(cifras, static_cast<std::size_t>(fin - cifras)));
}

template <class Salida>
void escribir(const Catalogo& catalogo, Salida& salida) {
  salida.literal(R"({"version":)");
  numero(salida, catalogo.version);
  salida.literal(R"(,"updated":)");
  salida.cadena(catalogo.updated);
  salida.literal(R"(,"nodes":[)");
  bool primero = true;
  for (const NodoCatalogo& n : catalogo.nodes) {
    // The comma goes before each node but the first, so an empty list comes out as `[]` and no
    // comma trails.
    salida.literal(primero ? R"({"name":)" : R"(,{"name":)");
    primero = false;
    salida.cadena(n.name);
    salida.literal(R"(,"countryCode":)");
    salida.cadena(n.countryCode);
    salida.literal(R"(,"flag":)");
    salida.cadena(n.flag);
    salida.literal(R"(,"config_url":)");
    salida.cadena(n.config_url);
    salida.literal(R"(,"ping_ms":)");
    numero(salida, n.ping_ms);
    salida.literal(n.isPremium ? R"(,"isPremium":true,"origen":)" : R"(,"isPremium":false,"origen":)");
    salida.cadena(n.origen);
    salida.literal("}");
  }
  salida.literal("]}");
}

}  // namespace

std::string escribir_catalogo(const Catalogo& catalogo) {
  Medida medida;
  escribir(catalogo, medida);
  std::string texto;
  texto.reserve(medida.largo);
  Escritura escritura{texto};
  escribir(catalogo, escritura);
  return texto;
}

}  // namespace sendal
