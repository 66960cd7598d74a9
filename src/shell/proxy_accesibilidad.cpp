#include "shell/proxy_accesibilidad.h"

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "comun/error_sistema.h"
#include "comun/rellenar.h"

namespace sendal::shell {
namespace {

constexpr std::string_view REGISTRO = "org.a11y.atspi.Registry";

// xdg-dbus-proxy writes one byte to the descriptor of --fd once it listens, and ends when our end of it
// closes: its standard output, a pipe to us, serves as that descriptor, so nothing else is passed down.
constexpr std::string_view DESCRIPTOR_LISTO = "--fd=1";

using Reloj = std::chrono::steady_clock;

enum class Espera : std::uint8_t { Listo, Cerrado, Vencido };

// Waits for the proxy's byte on `salida`, or for its end of the pipe to close, until `limite`.
std::expected<Espera, int> esperar_listo(const Descriptor& salida, Reloj::time_point limite) {
  while (true) {
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now()).count();
    if (falta <= 0) return Espera::Vencido;
    pollfd vigilado{.fd = salida.numero(), .events = POLLIN, .revents = 0};
    const int listos = ::poll(&vigilado, 1, static_cast<int>(std::min<long long>(falta, INT_MAX)));
    if (listos < 0 && errno != EINTR) return std::unexpected(errno);
    if (listos <= 0) continue;
    char byte = 0;
    const ssize_t leido = ::read(salida.numero(), &byte, 1);
    if (leido == 1) return Espera::Listo;
    if (leido == 0) return Espera::Cerrado;
    if (errno != EINTR && errno != EAGAIN) return std::unexpected(errno);
  }
}

}  // namespace

std::string texto(const ErrorProxyAccesibilidad& error) {
  switch (error.tipo) {
    case TipoErrorProxyAccesibilidad::SinDirectorio:
      return rellenar("no se pudo crear un directorio en {}: {}", {error.detalle, error.causa});
    case TipoErrorProxyAccesibilidad::NoSeEjecuta:
      return rellenar("no se pudo ejecutar {}: {}", {error.detalle, error.causa});
    case TipoErrorProxyAccesibilidad::Fallo:
      return rellenar("{} termino {} antes de escuchar", {error.detalle, como_termino(error.fin)});
    case TipoErrorProxyAccesibilidad::SinRespuesta: return rellenar("{} no escucho a tiempo", {error.detalle});
  }
  std::unreachable();
}

std::vector<std::string> reglas_proxy_accesibilidad(std::string_view identificador) {
  const auto llamada = [](std::string_view metodo, std::string_view ruta) {
    return rellenar("--call={}={}@{}", {REGISTRO, metodo, ruta});
  };
  const auto difusion = [](std::string_view senal) {
    return rellenar("--broadcast={}={}@/org/a11y/atspi/registry", {REGISTRO, senal});
  };
  constexpr std::string_view RAIZ = "/org/a11y/atspi/accessible/root";
  constexpr std::string_view REGISTRO_RUTA = "/org/a11y/atspi/registry";
  constexpr std::string_view DISPOSITIVOS = "/org/a11y/atspi/registry/deviceeventcontroller";
  return {
      "--filter",
      // Readers call into the page from unique names the proxy has not seen before.
      "--sloppy-names",
      // WebKit names each page process "<application id>.Sandboxed.WebProcess-<uuid>" on this bus.
      rellenar("--own={}.Sandboxed.*", {identificador}),
      difusion("org.a11y.atspi.Registry.EventListenerRegistered"),
      difusion("org.a11y.atspi.Registry.EventListenerDeregistered"),
      llamada("org.a11y.atspi.Socket.Embed", RAIZ),
      llamada("org.a11y.atspi.Socket.Unembed", RAIZ),
      llamada("org.a11y.atspi.Registry.GetRegisteredEvents", REGISTRO_RUTA),
      llamada("org.a11y.atspi.DeviceEventController.GetKeystrokeListeners", DISPOSITIVOS),
      llamada("org.a11y.atspi.DeviceEventController.GetDeviceEventListeners", DISPOSITIVOS),
      llamada("org.a11y.atspi.DeviceEventController.NotifyListenersSync", DISPOSITIVOS),
      llamada("org.a11y.atspi.DeviceEventController.NotifyListenersAsync", DISPOSITIVOS),
  };
}

std::expected<ProxyAccesibilidad, ErrorProxyAccesibilidad> ProxyAccesibilidad::arrancar(
    std::string_view bus, const std::filesystem::path& base, std::string_view identificador,
    const std::filesystem::path& proxy, std::chrono::milliseconds plazo) {
  const auto limite = Reloj::now() + plazo;
  std::string plantilla = (base / (std::string(identificador) + "-accesibilidad-XXXXXX")).native();
  if (::mkdtemp(plantilla.data()) == nullptr) {
    return std::unexpected(ErrorProxyAccesibilidad{TipoErrorProxyAccesibilidad::SinDirectorio, base.native(),
                                                   texto_error_sistema(errno)});
  }
  const std::filesystem::path directorio = plantilla;

  OpcionesProceso opciones{
      .ejecutable = proxy,
      .argumentos = {std::string(DESCRIPTOR_LISTO), std::string(bus), (directorio / "bus").native()},
      .salida = DestinoEstandar::Tuberia,
      .error = DestinoEstandar::Heredado};
  for (auto& regla : reglas_proxy_accesibilidad(identificador)) opciones.argumentos.push_back(std::move(regla));
  auto proceso = lanzar(opciones);
  if (!proceso) {
    std::error_code ignorado;  // an empty directory of ours; nothing depends on its removal
    std::filesystem::remove(directorio, ignorado);
    return std::unexpected(ErrorProxyAccesibilidad{TipoErrorProxyAccesibilidad::NoSeEjecuta, proxy.native(),
                                                   texto_error_sistema(proceso.error())});
  }
  // From here on, a failure ends the proxy and removes the directory as the handle goes.
  ProxyAccesibilidad resultado(directorio, std::move(*proceso));
  const auto espera = esperar_listo(resultado.proceso_->salida(), limite);
  if (espera && *espera == Espera::Listo) return resultado;
  if (espera && *espera == Espera::Cerrado) {
    if (auto fin = resultado.proceso_->esperar_hasta(limite); fin && *fin) {
      return std::unexpected(ErrorProxyAccesibilidad{TipoErrorProxyAccesibilidad::Fallo, proxy.native(), {}, **fin});
    }
  }
  return std::unexpected(ErrorProxyAccesibilidad{TipoErrorProxyAccesibilidad::SinRespuesta, proxy.native()});
}

ProxyAccesibilidad::ProxyAccesibilidad(std::filesystem::path directorio, ProcesoHijo proceso)
    : directorio_(std::move(directorio)), proceso_(std::move(proceso)) {}

ProxyAccesibilidad::ProxyAccesibilidad(ProxyAccesibilidad&& otro) noexcept
    : directorio_(std::exchange(otro.directorio_, {})), proceso_(std::move(otro.proceso_)) {}

ProxyAccesibilidad::~ProxyAccesibilidad() {
  // The proxy first, so that nothing listens on the socket any more; its handle kills and reaps it.
  proceso_.reset();
  if (directorio_.empty()) return;
  std::error_code ignorado;  // clean-up only: a leftover socket in the user's runtime directory harms nothing
  std::filesystem::remove_all(directorio_, ignorado);
}

std::string ProxyAccesibilidad::direccion() const { return "unix:path=" + (directorio_ / "bus").native(); }

}  // namespace sendal::shell
