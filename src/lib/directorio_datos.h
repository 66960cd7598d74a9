#pragma once

#include <filesystem>
#include <functional>

namespace sendal {

// Reads one environment variable; null when unset. Tests pass their own.
using LeerVariable = std::function<const char*(const char*)>;

// The per-user data directory: $XDG_DATA_HOME (else $HOME/.local/share) joined with the application
// identifier; with neither, the temporary directory ($TMPDIR, else /tmp) joined with "sendal".
[[nodiscard]] std::filesystem::path directorio_datos(const LeerVariable& variable);

// Creates the directory and its missing ancestors owner-only, and narrows an existing one of ours to
// owner-only: it will hold the node credentials. Errors are ignored; later writes report them.
void crear_directorio_privado(const std::filesystem::path& directorio);

}  // namespace sendal
