#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sendal {

// The system-proxy settings in force before a connection, kept in proxy_anterior.json.
struct EstadoProxy {
  bool activo = false;
  std::string servidor{};
  std::string excepciones{};

  friend bool operator==(const EstadoProxy&, const EstadoProxy&) = default;
};

// One JSON object with the three keys in their types; other keys are ignored and only whitespace may
// follow the object. Anything else is no record at all.
[[nodiscard]] std::optional<EstadoProxy> leer_estado_proxy(std::string_view texto);

[[nodiscard]] std::string escribir_estado_proxy(const EstadoProxy& estado);

}  // namespace sendal
