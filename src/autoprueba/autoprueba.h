#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/configuracion.h"
#include "config/enlace.h"

namespace sendal {

// The parser and the builder the suite examines. Production uses the real ones; a test hands in a
// broken one to see the suite catch it.
struct SujetosAutoprueba {
  std::function<std::expected<Nodo, ErrorEnlace>(std::string_view)> analizar = analizar_enlace;
  std::function<nlohmann::json(const Nodo&)> construir = construir_configuracion;
};

// Runs the six checks of the link parser and the core configuration in memory, writes one line per
// check to `salida` and returns how many failed (0 to 6). Starts no process, opens no file or socket.
[[nodiscard]] std::uint32_t autoprueba(std::ostream& salida);
[[nodiscard]] std::uint32_t autoprueba(std::ostream& salida, const SujetosAutoprueba& sujetos);

}  // namespace sendal
