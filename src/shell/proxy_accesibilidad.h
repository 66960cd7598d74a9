#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/proceso.h"
#include "shell/aislamiento.h"

// The sandboxed page's own way to the accessibility bus: a filtering D-Bus proxy (xdg-dbus-proxy) that
// lets through what WebKit's own proxy does, and also the registry's news of screen readers that start
// later (see peculiaridades_webkit.h). It needs no display, so it is tested on its own.
namespace sendal::shell {

inline constexpr std::chrono::milliseconds PLAZO_PROXY_ACCESIBILIDAD{5000};

enum class TipoErrorProxyAccesibilidad : std::uint8_t { SinDirectorio, NoSeEjecuta, Fallo, SinRespuesta };

// Why the proxy is not there. `detalle` names the directory (SinDirectorio) or the proxy's path; `causa`
// holds the system error (SinDirectorio, NoSeEjecuta); `fin` how the proxy ended (Fallo).
struct ErrorProxyAccesibilidad {
  TipoErrorProxyAccesibilidad tipo;
  std::string detalle;
  std::string causa{};
  FinProceso fin{};
};

[[nodiscard]] std::string texto(const ErrorProxyAccesibilidad& error);

// The proxy's filter: what the page's process may do on the accessibility bus. It may own the bus names
// WebKit gives the page's processes of the application `identificador`, call the registry's methods
// that WebKit's own proxy allows, and hear the registry announce and withdraw event listeners.
[[nodiscard]] std::vector<std::string> reglas_proxy_accesibilidad(std::string_view identificador);

// A running proxy between the accessibility bus and a socket in a directory of its own, which the sandbox
// is given. Releasing it ends the proxy and removes the directory.
class ProxyAccesibilidad {
 public:
  // Creates the directory under `base`, starts the proxy on the bus at `bus` and waits until it listens;
  // a proxy not listening by `plazo` is ended.
  [[nodiscard]] static std::expected<ProxyAccesibilidad, ErrorProxyAccesibilidad> arrancar(
      std::string_view bus, const std::filesystem::path& base, std::string_view identificador,
      const std::filesystem::path& proxy = RUTA_PROXY_DBUS,
      std::chrono::milliseconds plazo = PLAZO_PROXY_ACCESIBILIDAD);

  ProxyAccesibilidad(ProxyAccesibilidad&& otro) noexcept;
  ProxyAccesibilidad& operator=(ProxyAccesibilidad&&) = delete;
  ProxyAccesibilidad(const ProxyAccesibilidad&) = delete;
  ProxyAccesibilidad& operator=(const ProxyAccesibilidad&) = delete;
  ~ProxyAccesibilidad();

  // The directory that holds the proxy's socket.
  [[nodiscard]] const std::filesystem::path& directorio() const { return directorio_; }
  // The D-Bus address of the proxy's socket.
  [[nodiscard]] std::string direccion() const;

 private:
  ProxyAccesibilidad(std::filesystem::path directorio, ProcesoHijo proceso);

  std::filesystem::path directorio_;
  std::optional<ProcesoHijo> proceso_;
};

}  // namespace sendal::shell
