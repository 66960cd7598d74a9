#pragma once

#include <expected>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "xray_manager/conexion_nucleo.h"
#include "xray_manager/error_nucleo.h"

namespace sendal {

struct RutasNucleo {
  std::filesystem::path nucleo;  // the core executable; a bare name is looked up in PATH
  std::filesystem::path config;  // config.json in the data directory
};

// Stops any core, writes the document and starts the core on it; after a 400 ms grace period a core
// that is still alive is kept in the slot. Every failure leaves the slot empty. A core that died in the
// grace period gets one line on `avisos`: the failure and the last line the core printed.
[[nodiscard]] std::expected<void, ErrorNucleo> iniciar_nucleo(ConexionNucleo& conexion, const RutasNucleo& rutas,
                                                              const nlohmann::json& documento,
                                                              std::ostream& avisos = std::cerr);

// Kills and reaps the core, if one is held, then deletes config.json and config.json.tmp. Cannot fail:
// every clean-up error is ignored. Holds the slot's lock until the core is reaped.
void detener_nucleo(ConexionNucleo& conexion, const std::filesystem::path& ruta_config);

}  // namespace sendal
