#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The files of the data directory. Each operation first opens the directory and refuses it unless it
// is ours alone (abrir_directorio_propio), then works through that descriptor, never following a link.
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

// The whole content of a regular file of at most `limite` bytes. The file is opened without following a
// link and without blocking, so a FIFO or a device in its place is refused (EINVAL) instead of waited on
// or read without end; a longer file is refused with EFBIG.
[[nodiscard]] std::expected<std::string, int> leer_archivo_privado(const std::filesystem::path& ruta,
                                                                 std::size_t limite);

// Deletes the file, or an empty directory in its place. Clean-up: every error is ignored, and nothing is
// deleted in a directory that is not ours alone.
void borrar_archivo_privado(const std::filesystem::path& ruta);

}  // namespace sendal
