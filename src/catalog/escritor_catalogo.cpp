#include "catalog/escritor_catalogo.h"

#include <nlohmann/json.hpp>

namespace sendal {

std::string escribir_catalogo(const Catalogo& catalogo) {
  nlohmann::ordered_json nodos = nlohmann::ordered_json::array();
  for (const NodoCatalogo& n : catalogo.nodes) {
    nlohmann::ordered_json nodo;
    nodo["name"] = n.name;
    nodo["countryCode"] = n.countryCode;
    nodo["flag"] = n.flag;
    nodo["config_url"] = n.config_url;
    nodo["ping_ms"] = n.ping_ms;
    nodo["isPremium"] = n.isPremium;
    nodo["origen"] = n.origen;
    nodos.push_back(std::move(nodo));
  }
  nlohmann::ordered_json documento;
  documento["version"] = catalogo.version;
  documento["updated"] = catalogo.updated;
  documento["nodes"] = std::move(nodos);
  // Texts from the reader are valid UTF-8; a record built elsewhere with bad bytes still gets an
  // answer (U+FFFD in their place) instead of an exception.
  return documento.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sendal
