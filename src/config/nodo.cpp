#include "config/nodo.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace sendal {

Nodo::Nodo(const CamposNodo& campos) : port_(campos.port) {
  const std::array<std::string_view, TEXTOS> textos = {campos.uuid,        campos.host,      campos.sni,
                                                       campos.public_key,  campos.short_id,  campos.fingerprint,
                                                       campos.flow,        campos.transport, campos.grpc_service,
                                                       campos.label};
  std::size_t total = 0;
  for (std::size_t i = 0; i < TEXTOS; ++i) {
    total += textos[i].size();
    fines_[i] = total;
  }
  // Written once in place: appending would test the capacity and end the text ten times over.
  textos_.resize_and_overwrite(total, [&textos](char* destino, std::size_t largo) {
    for (const std::string_view texto : textos) destino = std::copy(texto.begin(), texto.end(), destino);
    return largo;
  });
}

CamposNodo Nodo::campos() const {
  return {.uuid = uuid(),
          .host = host(),
          .port = port(),
          .sni = sni(),
          .public_key = public_key(),
          .short_id = short_id(),
          .fingerprint = fingerprint(),
          .flow = flow(),
          .transport = transport(),
          .grpc_service = grpc_service(),
          .label = label()};
}

std::string nodo_a_json(const Nodo& nodo) {
  const nlohmann::ordered_json objeto = {
      {"uuid", nodo.uuid()},
      {"host", nodo.host()},
      {"port", nodo.port()},
      {"sni", nodo.sni()},
      {"public_key", nodo.public_key()},
      {"short_id", nodo.short_id()},
      {"fingerprint", nodo.fingerprint()},
      {"flow", nodo.flow()},
      {"transport", nodo.transport()},
      {"grpc_service", nodo.grpc_service()},
      {"label", nodo.label()},
  };
  // A hand-made record may hold invalid UTF-8: replacing it keeps this function from throwing.
  return objeto.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sendal
