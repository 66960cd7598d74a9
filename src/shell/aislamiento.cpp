#include "shell/aislamiento.h"

#include <algorithm>
#include <string_view>

#include "comun/error_sistema.h"
#include "comun/rellenar.h"

namespace sendal::shell {
namespace {

// bubblewrap ends its message with the reason; the last line is the one a user needs. Our messages
// end without a period, so a quoted one does too.
std::string ultima_linea(std::string_view texto) {
  constexpr std::string_view BLANCOS = " \t\r\n";
  const auto fin = texto.find_last_not_of(BLANCOS);
  if (fin == std::string_view::npos) return {};
  texto = texto.substr(0, fin + 1);
  const auto salto = texto.find_last_of('\n');
  if (salto != std::string_view::npos) texto.remove_prefix(salto + 1);
  texto.remove_prefix(std::min(texto.find_first_not_of(BLANCOS), texto.size()));
  while (texto.ends_with('.')) texto.remove_suffix(1);
  return std::string(texto);
}

}  // namespace

std::string texto(const ErrorAislamiento& error) {
  switch (error.tipo) {
    case TipoErrorAislamiento::NoSeEjecuta:
      return rellenar("no se pudo ejecutar {}: {}", {error.programa, error.detalle});
    case TipoErrorAislamiento::Fallo: {
      const auto fin = error.fin.codigo ? rellenar("con el codigo {}", {std::to_string(*error.fin.codigo)})
                                        : rellenar("por la senal {}", {std::to_string(error.fin.senal)});
      const auto causa = error.detalle.empty() ? std::string() : ": " + error.detalle;
      return rellenar("{} termino {}{}", {error.programa, fin, causa});
    }
    case TipoErrorAislamiento::SinRespuesta: return rellenar("{} no termino a tiempo", {error.programa});
  }
  return {};
}

std::expected<void, ErrorAislamiento> probar_aislamiento(const std::filesystem::path& bwrap,
                                                         std::chrono::milliseconds plazo) {
  const OpcionesProceso opciones{
      .ejecutable = bwrap,
      .argumentos = {"--unshare-pid", "--unshare-uts", "--unshare-ipc", "--unshare-net", "--die-with-parent",
                     "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "--", RUTA_PROXY_DBUS.native(),
                     "--version"}};
  const auto salida = ejecutar_capturando_hasta(opciones, std::chrono::steady_clock::now() + plazo);
  if (!salida) {
    return std::unexpected(
        ErrorAislamiento{TipoErrorAislamiento::NoSeEjecuta, bwrap.native(), texto_error_sistema(salida.error())});
  }
  if (!*salida) return std::unexpected(ErrorAislamiento{TipoErrorAislamiento::SinRespuesta, bwrap.native()});
  const auto& [fin, _, error] = **salida;
  if (!fin.exito()) {
    return std::unexpected(ErrorAislamiento{TipoErrorAislamiento::Fallo, bwrap.native(), ultima_linea(error), fin});
  }
  return {};
}

}  // namespace sendal::shell
