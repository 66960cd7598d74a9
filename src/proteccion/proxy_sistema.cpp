/*
 * Supplies a backend for callers that have chosen no desktop: each operation fails with the same
 * network-configuration error and changes nothing. Callers take the ordinary failure path and need
 * no special case.
 */
#include "proteccion/proxy_sistema.h"

namespace sendal {
namespace {

class ProxySistemaLinux final : public ProxySistema {
 public:
  std::expected<EstadoProxy, ErrorProxy> leer() override { return std::unexpected(rechazo()); }
  std::expected<void, ErrorProxy> apuntar_a_locales(std::uint16_t, std::uint16_t) override {
    return std::unexpected(rechazo());
  }
  std::expected<void, ErrorProxy> restaurar(const std::optional<EstadoProxy>&) override {
    return std::unexpected(rechazo());
  }

 private:
  static ErrorProxy rechazo() {
    return {TipoErrorProxy::ConfiguracionRed, "el proxy del sistema aun no esta implementado en esta plataforma"};
  }
};

}  // namespace

// Built on the first call and kept until the program ends; callers share the one object and must
// not delete it.
ProxySistema& proxy_sistema() {
  static ProxySistemaLinux backend;
  return backend;
}

}  // namespace sendal
