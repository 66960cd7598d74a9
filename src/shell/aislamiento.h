#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "comun/proceso.h"

// Whether WebKit's web-process sandbox can start here. It needs no display, so it is tested on its own.
namespace sendal::shell {

// WebKitGTK runs these by the paths it was built with, never through PATH.
inline const std::filesystem::path RUTA_BWRAP = "/usr/bin/bwrap";
inline const std::filesystem::path RUTA_PROXY_DBUS = "/usr/bin/xdg-dbus-proxy";

inline constexpr std::chrono::milliseconds PLAZO_PRUEBA_AISLAMIENTO{5000};

enum class TipoErrorAislamiento : std::uint8_t { NoSeEjecuta, Fallo, SinRespuesta };

// Why the sandbox cannot start. `detalle` holds the system error (NoSeEjecuta) or the last line
// bubblewrap wrote to standard error (Fallo); `fin` how it ended (Fallo).
struct ErrorAislamiento {
  TipoErrorAislamiento tipo;
  std::string programa;
  std::string detalle{};
  FinProceso fin{};
};

[[nodiscard]] std::string texto(const ErrorAislamiento& error);

// Runs bubblewrap once as WebKit will for the web process and its D-Bus proxy: new PID, UTS, IPC and
// network namespaces (and a user namespace, which bubblewrap adds itself for a user other than root)
// with /proc and /dev of their own, running the proxy. A bubblewrap that has not ended by `plazo` is killed.
[[nodiscard]] std::expected<void, ErrorAislamiento> probar_aislamiento(
    const std::filesystem::path& bwrap = RUTA_BWRAP, std::chrono::milliseconds plazo = PLAZO_PRUEBA_AISLAMIENTO);

}  // namespace sendal::shell
