/*
 * Runs bubblewrap once to learn whether the web process's sandbox can start, and words each
 * failure for the user. probar_aislamiento refuses an unreachable X display before it starts any
 * process, then sorts the run into not executed, no answer, ended badly or success. Failures
 * travel as ErrorAislamiento values, and texto builds their sentence only when asked, so a caller
 * can still tell them apart by type.
 */
#include "shell/aislamiento.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "comun/error_sistema.h"
#include "comun/rellenar.h"

namespace sendal::shell {
namespace {

// bubblewrap ends its message with the reason; the last line is the one a user needs. Our messages
// end without a period, so a quoted one does too.
std::string ultima_linea(std::string_view texto) {
  constexpr std::string_view BLANCOS = " \t\r\n";
  // Trailing blanks go first, or the final newline would make the last line an empty one:
  // "uno\ndos.\n" gives "dos".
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
    case TipoErrorAislamiento::PantallaAjena:
      return rellenar("la pantalla {} no se alcanza desde el aislamiento, que solo comparte los zocalos de {}",
                      {error.detalle, DIRECTORIO_ZOCALOS_X11.native()});
    case TipoErrorAislamiento::NoSeEjecuta:
      return rellenar("no se pudo ejecutar {}: {}", {error.detalle, error.causa});
    case TipoErrorAislamiento::Fallo: {
      // When bubblewrap wrote nothing, the colon is left out too and the sentence stops after how
      // it ended.
      const auto causa = error.causa.empty() ? std::string() : ": " + error.causa;
      return rellenar("{} termino {}{}", {error.detalle, como_termino(error.fin), causa});
    }
    case TipoErrorAislamiento::SinRespuesta: return rellenar("{} no termino a tiempo", {error.detalle});
  }
  // Each enumerator returns above, so a new one needs its own case: reaching this point is
  // undefined behaviour.
  std::unreachable();
}

std::expected<void, ErrorAislamiento> pantalla_compartible(std::string_view pantalla,
                                                           const std::filesystem::path& zocalos) {
  // The minimum keeps an empty display from throwing, since substr(1) on an empty view is out of
  // range.
  const auto numero = pantalla.substr(std::min<std::size_t>(1, pantalla.size()));
  const auto cifras = numero.substr(0, numero.find_first_not_of("0123456789"));
  // ":0.1" leaves "0.1", whose digits "0" are followed by a dot, so socket X0 is looked for.
  // "host:0" fails on the first character, ":" has no digits, and ":0a" has something other than a
  // dot after them.
  const bool local = pantalla.starts_with(':') && !cifras.empty() &&
                     (cifras.size() == numero.size() || numero[cifras.size()] == '.');
  std::error_code ignorado;  // a socket that cannot be examined is one the sandbox cannot use either
  if (local && std::filesystem::is_socket(zocalos / std::string("X").append(cifras), ignorado)) return {};
  return std::unexpected(ErrorAislamiento{TipoErrorAislamiento::PantallaAjena, std::string(pantalla)});
}

std::expected<void, ErrorAislamiento> probar_aislamiento(const std::optional<std::string>& pantalla_x11,
                                                         const std::filesystem::path& bwrap,
                                                         std::chrono::milliseconds plazo) {
  if (pantalla_x11) {
    if (auto compartible = pantalla_compartible(*pantalla_x11); !compartible) return compartible;
  }
  const OpcionesProceso opciones{
      .ejecutable = bwrap,
      .argumentos = {"--unshare-pid", "--unshare-uts", "--unshare-ipc", "--unshare-net", "--die-with-parent",
                     "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "--", RUTA_PROXY_DBUS.native(),
                     "--version"}};
  // A version line and perhaps a complaint; anything longer is no answer of the probe's.
  const auto salida = ejecutar_capturando_hasta(opciones, std::chrono::steady_clock::now() + plazo, 64 * 1024);
  if (!salida) {
    return std::unexpected(
        ErrorAislamiento{TipoErrorAislamiento::NoSeEjecuta, bwrap.native(), texto_error_sistema(salida.error())});
  }
  // The outer result says whether bubblewrap could be run, the inner one whether there is a
  // finished run to judge, so both are tested before the value is unpacked.
  if (!*salida) return std::unexpected(ErrorAislamiento{TipoErrorAislamiento::SinRespuesta, bwrap.native()});
  const auto& [fin, _, error] = **salida;
  // How the process ended decides alone; its standard error is read only to explain a failure.
  if (!fin.exito()) {
    return std::unexpected(ErrorAislamiento{TipoErrorAislamiento::Fallo, bwrap.native(), ultima_linea(error), fin});
  }
  return {};
}

}  // namespace sendal::shell
