#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "proteccion/error_proxy.h"
#include "proteccion/estado_proxy.h"

namespace sendal {

// A system-proxy backend: the one place that changes the operating system's proxy settings. The start-up
// hook chooses one and the application state holds it; tests pass their own to watch what callers ask.
class ProxySistema {
 public:
  virtual ~ProxySistema() = default;

  // The settings in force, as the user's own: where they already point at the core's listeners (left so by
  // a run that could not put them back), those are not the user's and read as no proxy.
  [[nodiscard]] virtual std::expected<EstadoProxy, ErrorProxy> leer() = 0;

  // Whether the settings in force point at the core's local listeners.
  [[nodiscard]] virtual std::expected<bool, ErrorProxy> apunta_a_locales(std::uint16_t puerto_socks,
                                                                        std::uint16_t puerto_http) = 0;

  // Points the system proxy at the core's local listeners.
  [[nodiscard]] virtual std::expected<void, ErrorProxy> apuntar_a_locales(std::uint16_t puerto_socks,
                                                                          std::uint16_t puerto_http) = 0;

  // Puts saved settings back, or whatever the backend does when none could be read.
  [[nodiscard]] virtual std::expected<void, ErrorProxy> restaurar(const std::optional<EstadoProxy>& anterior) = 0;

  // Whether a restore that failed may work on a later try, so that its record is worth keeping for it.
  [[nodiscard]] virtual bool reintentable() const = 0;
};

}  // namespace sendal
