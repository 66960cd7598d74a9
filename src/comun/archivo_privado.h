#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

namespace sendal {

// The sibling a file is written through before it replaces the file: "config.json" -> "config.json.tmp".
[[nodiscard]] std::filesystem::path ruta_temporal(const std::filesystem::path& ruta);

// Writes the whole text to `ruta` through its temporary sibling, which is opened owner-only (0600) and
// never through a symbolic link, flushed to disk and renamed over `ruta`: readers see the old file or the
// new one, never half of it. The files hold credentials, so a temporary file left by anyone with wider
// permissions is narrowed before anything is written. The error is the errno of the failed step; a
// temporary file already created then stays behind for the caller's clean-up.
[[nodiscard]] std::expected<void, int> escribir_archivo_privado(const std::filesystem::path& ruta,
                                                              std::string_view contenido);

}  // namespace sendal
