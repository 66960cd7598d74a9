/*
 * Checks for the byte order mark before parsing, because nlohmann's parser would silently skip it.
 */
#include "comun/json_estricto.h"

namespace sendal {

nlohmann::json leer_json_estricto(std::string_view texto) {
  if (texto.starts_with("\xEF\xBB\xBF")) return nlohmann::json::value_t::discarded;
  return nlohmann::json::parse(texto, nullptr, /*allow_exceptions=*/false);
}

}  // namespace sendal
