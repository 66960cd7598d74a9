#pragma once

#include <expected>
#include <filesystem>

#include "comun/descriptor.h"

namespace sendal {

// Creates the directory and its missing ancestors owner-only (0700), and narrows a trusted one that others
// may read to owner-only: it holds the node credentials. A path that exists as anything but a directory
// fails here with EEXIST. The error is the errno of the failed step.
[[nodiscard]] std::expected<void, int> crear_directorio_privado(const std::filesystem::path& directorio);

// Opens the directory for reading, writing and deleting through it, when it can be trusted with the
// credentials: a real directory (not a link) owned by this user that no group or other user can write
// to. Anyone who could write there could put a file or a link of their own where ours is read or
// written, so whatever the directory's origin, any other is refused with EPERM. Working through the
// descriptor means the directory checked is the one used.
[[nodiscard]] std::expected<Descriptor, int> abrir_directorio_propio(const std::filesystem::path& directorio);

// The same directory, with an exclusive advisory lock on it held as long as the descriptor lives: one
// process at a time works in it. A lock another process holds fails with EWOULDBLOCK at once.
[[nodiscard]] std::expected<Descriptor, int> bloquear_directorio_propio(const std::filesystem::path& directorio);

}  // namespace sendal
