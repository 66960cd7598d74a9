#pragma once

#include <filesystem>
#include <functional>

namespace sendal {

// Reads one environment variable; null when unset. Tests pass their own.
using LeerVariable = std::function<const char*(const char*)>;

// The per-user data directory: $XDG_DATA_HOME (else $HOME/.local/share) joined with the application
// identifier; with neither, the temporary directory ($TMPDIR, else /tmp) joined with "sendal".
[[nodiscard]] std::filesystem::path directorio_datos(const LeerVariable& variable);

}  // namespace sendal
