#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comun/proceso.h"

// Whether WebKit's web-process sandbox can start here. It needs no display, so it is tested on its own.
namespace sendal::shell {

// WebKitGTK runs these by the paths it was built with, never through PATH.
inline const std::filesystem::path RUTA_BWRAP = "/usr/bin/bwrap";
inline const std::filesystem::path RUTA_PROXY_DBUS = "/usr/bin/xdg-dbus-proxy";
// Where X servers keep their sockets; WebKit gives the sandbox only the one of a local display.
inline const std::filesystem::path DIRECTORIO_ZOCALOS_X11 = "/tmp/.X11-unix";

inline constexpr std::chrono::milliseconds PLAZO_PRUEBA_AISLAMIENTO{5000};

enum class TipoErrorAislamiento : std::uint8_t { PantallaAjena, NoSeEjecuta, Fallo, SinRespuesta };

// Why the sandbox cannot start. `detalle` names the display (PantallaAjena) or bubblewrap's path;
// `causa` holds the system error (NoSeEjecuta) or the last line bubblewrap wrote to standard error
// (Fallo); `fin` how bubblewrap ended (Fallo).
struct ErrorAislamiento {
  TipoErrorAislamiento tipo;
  std::string detalle;
  std::string causa{};
  FinProceso fin{};
};

[[nodiscard]] std::string texto(const ErrorAislamiento& error);

// Whether the sandboxed web process can reach the X display: it has a network of its own, so it reaches
// only a local display (":<n>", screen optional) whose socket X<n> is in `zocalos`.
[[nodiscard]] std::expected<void, ErrorAislamiento> pantalla_compartible(
    std::string_view pantalla, const std::filesystem::path& zocalos = DIRECTORIO_ZOCALOS_X11);

// Checks the X display (none on Wayland, whose socket WebKit always shares), then runs bubblewrap once as
// WebKit will for the web process and its D-Bus proxy: new PID, UTS, IPC and network namespaces (and a
// user namespace, which bubblewrap adds itself for a user other than root) with /proc and /dev of their
// own, running the proxy. A bubblewrap that has not ended by `plazo` is killed.
[[nodiscard]] std::expected<void, ErrorAislamiento> probar_aislamiento(
    const std::optional<std::string>& pantalla_x11, const std::filesystem::path& bwrap = RUTA_BWRAP,
    std::chrono::milliseconds plazo = PLAZO_PRUEBA_AISLAMIENTO);

}  // namespace sendal::shell
