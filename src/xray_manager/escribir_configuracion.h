#pragma once

#include <expected>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "comun/directorio_privado.h"

namespace sendal {

// Writes the document as config.json at `ruta_config`, through config.json.tmp, owner-only, flushed and
// renamed into place; creates the directory and its missing ancestors owner-only first. In the
// temporary fallback a directory that is a link or belongs to someone else is refused with EPERM. The
// error is the errno of the failed step.
[[nodiscard]] std::expected<void, int> escribir_configuracion(const std::filesystem::path& ruta_config,
                                                            const nlohmann::json& documento, OrigenDatos origen);

}  // namespace sendal
