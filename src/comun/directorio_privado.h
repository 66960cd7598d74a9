#pragma once

#include <expected>
#include <filesystem>

namespace sendal {

// Where the data directory lives. The temporary-directory fallback is shared with every other user,
// who could have made the directory first or put a link there.
enum class OrigenDatos { Usuario, Temporal };

// Creates the directory and its missing ancestors owner-only (0700), and narrows an existing directory
// of ours to owner-only: it holds the node credentials. The error is the errno of the failed step.
[[nodiscard]] std::expected<void, int> crear_directorio_privado(const std::filesystem::path& directorio);

// Succeeds when the path is a real directory (not a link) owned by this user; EPERM otherwise.
[[nodiscard]] std::expected<void, int> comprobar_directorio_propio(const std::filesystem::path& directorio);

}  // namespace sendal
