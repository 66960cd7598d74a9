#pragma once

#include <openssl/types.h>

#include <memory>
#include <string_view>

namespace sendal {

// The trusted root certificates, read once and shared by every TLS connection that checks a server
// against them: reading the whole Mozilla set takes longer than a TLS handshake on loopback, so it is
// not done again for each connection. Copies share the one store.
class RaicesConfiables {
 public:
  // Every certificate in the PEM text. A text that does not read to the end, or that holds no
  // certificate, gives a set that a client refuses to fetch with.
  explicit RaicesConfiables(std::string_view pem);

  [[nodiscard]] bool vacias() const { return almacen_ == nullptr; }
  // OpenSSL's store, or null when empty; it may be used from any thread.
  [[nodiscard]] X509_STORE* almacen() const { return almacen_.get(); }

 private:
  std::shared_ptr<X509_STORE> almacen_;
};

}  // namespace sendal
