#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "config/nodo.h"

namespace sendal {

// The core's listeners on 127.0.0.1; fixed, never probed or configured.
inline constexpr std::uint16_t PUERTO_SOCKS = 10808;
inline constexpr std::uint16_t PUERTO_HTTP = 10809;
inline constexpr std::uint16_t PUERTO_API = 10810;

// The core's configuration document for one node. The same node always gives the same document, and
// the label is never part of it.
[[nodiscard]] nlohmann::json construir_configuracion(const Nodo& nodo);

// The document as written to config.json: indented by two spaces, members in ascending byte order of
// their keys, no trailing line feed.
[[nodiscard]] std::string serializar_configuracion(const nlohmann::json& documento);

}  // namespace sendal
