#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "proteccion/proxy_sistema.h"

namespace sendal {

enum class Escritorio { Gnome, Kde, Ninguno };

// Whose proxy settings to change. `actual` is XDG_CURRENT_DESKTOP, a ':'-separated list read left to
// right: KDE, or GNOME and the desktops that keep their settings in GNOME's schema. A desktop it names
// none of falls back to what is installed: GNOME's schema first, since browsers read it on most
// desktops, then a kioslaverc already in the user's configuration.
[[nodiscard]] Escritorio elegir_escritorio(std::string_view actual, bool hay_gnome, bool hay_kde);

// The backend for this session's desktop; where none is found, one that refuses every operation with a
// sentence that says so and touches nothing. `configuracion` is the user's configuration directory.
[[nodiscard]] std::unique_ptr<ProxySistema> proxy_del_escritorio(std::string_view actual,
                                                                 const std::filesystem::path& configuracion);

}  // namespace sendal
