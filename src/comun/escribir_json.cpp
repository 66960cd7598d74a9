/*
 * Serializes through nlohmann's dump, where -1 means a single line, 2 the indent width, and false
 * keeps non-ASCII characters unescaped.
 */
#include "comun/escribir_json.h"

namespace sendal {

std::string escribir_arbol(const nlohmann::json& arbol, Sangria sangria) {
  return arbol.dump(sangria == Sangria::DosEspacios ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string escribir_registro(const nlohmann::ordered_json& registro) {
  return registro.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sendal
