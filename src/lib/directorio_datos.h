#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace sendal {

// Reads one environment variable; null when unset. Tests pass their own.
using LeerVariable = std::function<const char*(const char*)>;

// The home directory the user database gives this user; empty when there is none. Tests pass their own.
using LeerCasa = std::function<std::string()>;

[[nodiscard]] std::string casa_del_usuario();

// The per-user data directory: $XDG_DATA_HOME (else the home directory's .local/share) joined with the
// application identifier. The home directory is $HOME, else the user database's; with none of them,
// the temporary directory ($TMPDIR, else /tmp) joined with "sendal". Only absolute values count.
[[nodiscard]] std::filesystem::path directorio_datos(const LeerVariable& variable,
                                                     const LeerCasa& casa = casa_del_usuario);

// The user's configuration directory, where desktops keep their settings files: $XDG_CONFIG_HOME, else
// the home directory's .config, by the same rules; empty when there is no home directory at all.
[[nodiscard]] std::filesystem::path directorio_configuracion(const LeerVariable& variable,
                                                             const LeerCasa& casa = casa_del_usuario);

}  // namespace sendal
