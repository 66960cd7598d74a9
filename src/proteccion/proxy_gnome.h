#pragma once

#include <memory>

#include "proteccion/proxy_escritorio.h"

// GLib's type, declared here so that users of this header need not include GIO.
struct _GSettingsBackend;

namespace sendal {

// The schema GNOME and the desktops that share its settings (Cinnamon, Budgie, Unity, MATE...) keep the
// proxy in, and its children http, https and socks.
inline constexpr const char* ESQUEMA_PROXY_GNOME = "org.gnome.system.proxy";

// True when the schema is installed, so its settings can be read and written.
[[nodiscard]] bool hay_ajustes_gnome();

// The proxy settings of GNOME through GSettings, in `respaldo` (the session's own store when null: dconf
// on a desktop). Setting names are the schema's keys, a child's as "http.host"; values are in GVariant's
// text form, as `gsettings get` prints them ('manual', 3128). The credentials (user name and password)
// are never read or written. Use it from one thread at a time; it may be any thread, whatever runs the
// main loop.
[[nodiscard]] std::unique_ptr<ProxySistema> proxy_gnome(_GSettingsBackend* respaldo = nullptr);

}  // namespace sendal
