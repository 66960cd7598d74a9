#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "proteccion/error_proxy.h"
#include "proteccion/estado_proxy.h"

namespace sendal {

// The per-platform system-proxy backend: the one place that would change the operating system's proxy
// settings. Tests substitute their own to watch what the callers ask of it.
class ProxySistema {
 public:
  virtual ~ProxySistema() = default;

  // The settings in force.
  [[nodiscard]] virtual std::expected<EstadoProxy, ErrorProxy> leer() = 0;

  // Points the system proxy at the core's local listeners.
  [[nodiscard]] virtual std::expected<void, ErrorProxy> apuntar_a_locales(std::uint16_t puerto_socks,
                                                                          std::uint16_t puerto_http) = 0;

  // Puts saved settings back, or whatever the platform does when none could be read.
  [[nodiscard]] virtual std::expected<void, ErrorProxy> restaurar(const std::optional<EstadoProxy>& anterior) = 0;
};

// This platform's backend. Linux has no system-wide proxy setting to change: every operation refuses
// and touches nothing.
[[nodiscard]] ProxySistema& proxy_sistema();

}  // namespace sendal
