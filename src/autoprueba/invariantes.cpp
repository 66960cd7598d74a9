/*
 * Scans six text fields of a node for forbidden characters, then checks port, flow and label, and
 * stops at the first breach with a message describing it.
 */
#include "autoprueba/invariantes.h"

#include <array>
#include <string_view>

#include "autoprueba/entrecomillado.h"
#include "comun/caracteres.h"
#include "comun/utf8.h"

namespace sendal {
namespace {

struct Prohibido {
  char caracter;
  std::string_view como_se_muestra;
};

constexpr std::array<Prohibido, 7> PROHIBIDOS = {{
    {'"', R"('"')"},
    {'\\', R"('\\')"},
    {'\n', R"('\n')"},
    {'\r', R"('\r')"},
    {'\0', R"('\0')"},
    {'{', "'{'"},
    {'}', "'}'"},
}};

// Decodes whole characters, not bytes; each extraction shortens the local view, which ends the
// loop.
bool tiene_control(std::string_view texto) {
  while (!texto.empty()) {
    if (es_control(extraer_caracter(texto))) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> comprobar_invariantes(const Nodo& nodo) {
  const std::array<std::pair<std::string_view, const std::string*>, 6> campos = {{
      {"uuid", &nodo.uuid},
      {"host", &nodo.host},
      {"sni", &nodo.sni},
      {"clave publica", &nodo.public_key},
      {"id corto", &nodo.short_id},
      {"huella", &nodo.fingerprint},
  }};
  // Field order outranks character order when several breaches exist. A host of a"b yields:
  // caracter '"' colado en host: "a\"b".
  for (const auto& [nombre, valor] : campos) {
    for (const Prohibido& prohibido : PROHIBIDOS) {
      if (valor->find(prohibido.caracter) != std::string::npos) {
        return std::string("caracter ")
            .append(prohibido.como_se_muestra)
            .append(" colado en ")
            .append(nombre)
            .append(": ")
            .append(entrecomillado(*valor));
      }
    }
  }
  if (nodo.port == 0) return "puerto 0 aceptado";
  // An exact match makes a character scan of the flow unnecessary; empty is accepted too.
  if (!nodo.flow.empty() && nodo.flow != "xtls-rprx-vision") {
    return "flow desconocido aceptado: " + entrecomillado(nodo.flow);
  }
  // Quotes, backslashes and braces are tolerated in the label, unlike in the fields above.
  if (tiene_control(nodo.label)) return "caracter de control en la etiqueta";
  return std::nullopt;
}

}  // namespace sendal
