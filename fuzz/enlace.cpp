// Any bytes at all: the link parser must end in a node or an error, and every node it accepts must
// keep the invariants that stop its values from breaking out of the core's configuration.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "autoprueba/invariantes.h"
#include "comun/utf8.h"
#include "config/configuracion.h"
#include "config/enlace.h"

namespace {

[[noreturn]] void fallar(const std::string& motivo, std::string_view entrada) {
  std::fprintf(stderr, "%s (entrada de %zu bytes)\n", motivo.c_str(), entrada.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view entrada(reinterpret_cast<const char*>(datos), largo);
  const auto nodo = sendal::analizar_enlace(entrada);
  if (!nodo) {
    if (sendal::texto(nodo.error()).empty()) fallar("error sin mensaje", entrada);
    return 0;
  }
  if (const auto violacion = sendal::comprobar_invariantes(*nodo)) fallar(*violacion, entrada);
  if (nodo->label.empty()) fallar("etiqueta vacia", entrada);
  if (sendal::reparar_utf8(nodo->label) != nodo->label) fallar("etiqueta con UTF-8 invalido", entrada);
  if (!nlohmann::json::accept(sendal::nodo_a_json(*nodo))) fallar("forma JSON del nodo ilegible", entrada);
  const std::string documento = sendal::serializar_configuracion(sendal::construir_configuracion(*nodo));
  if (!nlohmann::json::accept(documento)) fallar("configuracion ilegible", entrada);
  return 0;
}
