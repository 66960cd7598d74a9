#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The user's own settings files, such as a desktop's configuration, used the way the desktop itself uses
// them: through a symbolic link to wherever the file really lives (a dotfile manager's), in a directory
// of the user's whatever its group may do there, and with the file's own mode and group kept.
namespace sendal {

// The whole content of the regular file `ruta` leads to, links followed, of at most `limite` bytes; a
// FIFO or a device is refused (EINVAL) instead of waited on, a longer file with EFBIG, a missing one with
// ENOENT.
[[nodiscard]] std::expected<std::string, int> leer_archivo_usuario(const std::filesystem::path& ruta,
                                                                 std::size_t limite);

// Replaces the content of the file `ruta` leads to (the link's target, not the link) through a temporary
// sibling in the target's own directory, flushed and renamed over it: readers see the old text or the new
// one. The file keeps its mode and owners; a new one is made owner-only (0600). Refused: a file its owner
// may not write (EACCES), a directory another user owns or other users may write to (EPERM). A temporary
// file made before a failure is deleted.
[[nodiscard]] std::expected<void, int> escribir_archivo_usuario(const std::filesystem::path& ruta,
                                                              std::string_view contenido);

// Deletes the regular file at `ruta`; a link is left, with its target, as it is. A missing file is no
// error.
[[nodiscard]] std::expected<void, int> borrar_archivo_usuario(const std::filesystem::path& ruta);

}  // namespace sendal
