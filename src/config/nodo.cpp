#include "config/nodo.h"

#include <algorithm>
#include <utility>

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
  char* destino = en_linea_.data();
  if (total > EN_LINEA) {
    fuera_.resize(total);
    destino = fuera_.data();
  }
  for (const std::string_view texto : textos) destino = std::copy(texto.begin(), texto.end(), destino);
}

Nodo::Nodo(const Nodo& otro) : Nodo(otro.campos()) {}

Nodo& Nodo::operator=(const Nodo& otro) {
  if (this != &otro) *this = Nodo(otro);
  return *this;
}

Nodo::Nodo(Nodo&& otro) noexcept { *this = std::move(otro); }

Nodo& Nodo::operator=(Nodo&& otro) noexcept {
  if (this == &otro) return *this;
  const std::size_t total = otro.fines_.back();
  if (total <= EN_LINEA) std::copy_n(otro.en_linea_.data(), total, en_linea_.data());
  fuera_ = std::exchange(otro.fuera_, {});
  fines_ = std::exchange(otro.fines_, {});
  port_ = std::exchange(otro.port_, 0);
  return *this;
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
