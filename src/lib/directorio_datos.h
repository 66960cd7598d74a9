#pragma once

#include <filesystem>
#include <functional>

#include "comun/directorio_privado.h"

namespace sendal {

// Reads one environment variable; null when unset. Tests pass their own.
using LeerVariable = std::function<const char*(const char*)>;

struct DirectorioDatos {
  std::filesystem::path ruta;
  OrigenDatos origen;
  friend bool operator==(const DirectorioDatos&, const DirectorioDatos&) = default;
};

// The per-user data directory: $XDG_DATA_HOME (else $HOME/.local/share) joined with the application
// identifier; with neither, the temporary directory ($TMPDIR, else /tmp) joined with "sendal".
[[nodiscard]] DirectorioDatos directorio_datos(const LeerVariable& variable);

}  // namespace sendal
