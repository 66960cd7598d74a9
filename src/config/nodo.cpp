/*
 * Writes a node as a JSON object for the page, under the same names as its fields.
 */
#include "config/nodo.h"

#include <nlohmann/json.hpp>

#include "comun/escribir_json.h"

namespace sendal {

std::string nodo_a_json(const Nodo& nodo) {
  // ordered_json keeps insertion order, where plain json would sort the keys.
  const nlohmann::ordered_json objeto = {
      {"uuid", nodo.uuid},
      {"host", nodo.host},
      {"port", nodo.port},
      {"sni", nodo.sni},
      {"public_key", nodo.public_key},
      {"short_id", nodo.short_id},
      {"fingerprint", nodo.fingerprint},
      {"flow", nodo.flow},
      {"transport", nodo.transport},
      {"grpc_service", nodo.grpc_service},
      {"label", nodo.label},
  };
  return escribir_registro(objeto);
}

}  // namespace sendal
