#pragma once

#include <cstdint>
#include <string>

namespace sendal {

enum class TipoErrorProxy : std::uint8_t { ConfiguracionRed, GuardarAnterior };

// A failed system-proxy operation, with the backend's reason or the system error text of the save.
struct ErrorProxy {
  TipoErrorProxy tipo;
  std::string detalle;

  friend bool operator==(const ErrorProxy&, const ErrorProxy&) = default;
};

// The one message the page shows for each failure.
[[nodiscard]] std::string texto(const ErrorProxy& error);

}  // namespace sendal
