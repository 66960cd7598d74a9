#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "proteccion/proxy_sistema.h"

namespace sendal {

// Why the default build changes no proxy: Linux has no one system-wide setting to change.
inline constexpr std::string_view SIN_PROXY_DEL_SISTEMA = "el proxy del sistema aun no esta implementado en esta plataforma";

// A backend that refuses every operation with the same reason and touches nothing.
class ProxyRechazo final : public ProxySistema {
 public:
  explicit ProxyRechazo(std::string motivo) : motivo_(std::move(motivo)) {}

  std::expected<EstadoProxy, ErrorProxy> leer() override { return std::unexpected(rechazo()); }
  std::expected<bool, ErrorProxy> apunta_a_locales(std::uint16_t, std::uint16_t) override {
    return std::unexpected(rechazo());
  }
  std::expected<void, ErrorProxy> apuntar_a_locales(std::uint16_t, std::uint16_t) override {
    return std::unexpected(rechazo());
  }
  std::expected<void, ErrorProxy> restaurar(const std::optional<EstadoProxy>&) override {
    return std::unexpected(rechazo());
  }
  // It never changes anything, so a record it was given has nothing to wait for.
  bool reintentable() const override { return false; }

 private:
  [[nodiscard]] ErrorProxy rechazo() const { return {TipoErrorProxy::ConfiguracionRed, motivo_}; }

  std::string motivo_;
};

}  // namespace sendal
