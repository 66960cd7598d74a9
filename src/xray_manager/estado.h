#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/configuracion.h"
#include "proteccion/protecciones.h"

namespace sendal {

// The connection state the page paints once a second. Empty optionals are written as JSON null.
struct Estado {
  bool conectado = false;
  std::optional<std::string> nodo{};
  std::uint16_t puerto_socks = PUERTO_SOCKS;
  std::uint16_t puerto_http = PUERTO_HTTP;
  std::optional<std::uint64_t> duracion_s{};
  std::optional<std::uint64_t> inicio_unix{};
  std::uint64_t subida_bytes = 0;
  std::uint64_t bajada_bytes = 0;
  std::uint64_t subida_bps = 0;
  std::uint64_t bajada_bps = 0;
  Protecciones protecciones{};

  friend bool operator==(const Estado&, const Estado&) = default;
};

// Compact JSON object with the thirteen keys in this order: conectado, nodo, puerto_socks, puerto_http,
// duracion_s, inicio_unix, subida_bytes, bajada_bytes, subida_bps, bajada_bps, killswitch_activo,
// ipv6_bloqueado, dns_protegido. No key is ever left out.
[[nodiscard]] std::string estado_a_json(const Estado& estado);

}  // namespace sendal
