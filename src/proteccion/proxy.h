#pragma once

#include <expected>
#include <filesystem>
#include <ostream>

#include "proteccion/error_proxy.h"
#include "proteccion/proxy_sistema.h"

namespace sendal {

// The connect step: reads the settings in force, saves them to `ruta_proxy_anterior` and points the
// system proxy at the core's listeners. The first failure ends it, and a failure to point leaves no
// saved file behind. Where the settings already point at the listeners and a saved record is there, the
// record is kept and only the pointing is done. A record too large for the reader is refused.
[[nodiscard]] std::expected<void, ErrorProxy> activar_proxy(ProxySistema& backend,
                                                            const std::filesystem::path& ruta_proxy_anterior);

// Puts the saved settings back (or asks the backend with none, when the file is missing or not a record)
// and deletes the file, but for a record the backend failed to put back and may on a later try, which is
// kept for it. Returns the backend's answer.
[[nodiscard]] std::expected<void, ErrorProxy> restaurar_proxy(ProxySistema& backend,
                                                              const std::filesystem::path& ruta_proxy_anterior);

// At start-up, settings left saved by a run that ended without restoring them. Only a readable record
// reaches the backend. A restore that failed where a later one may work keeps the file and says so in
// one line on `avisos`; otherwise any file that reads as text is deleted, and after a record one line
// says the settings were put back.
void restaurar_al_arrancar(ProxySistema& backend, const std::filesystem::path& ruta_proxy_anterior,
                           std::ostream& avisos);

// When the application state is released, after the core has been stopped: restores only if the file
// exists, and ignores the result.
void restaurar_al_liberar(ProxySistema& backend, const std::filesystem::path& ruta_proxy_anterior);

}  // namespace sendal
