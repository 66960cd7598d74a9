#pragma once

#include <expected>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace sendal {

// Writes the document as config.json at `ruta_config`, through config.json.tmp, owner-only, flushed and
// renamed into place; creates the directory and its missing ancestors owner-only first. A directory that
// is a link, belongs to someone else or others can write to is refused with EPERM. The error is the
// errno of the failed step.
[[nodiscard]] std::expected<void, int> escribir_configuracion(const std::filesystem::path& ruta_config,
                                                            const nlohmann::json& documento);

}  // namespace sendal
