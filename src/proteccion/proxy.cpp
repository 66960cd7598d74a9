#include "proteccion/proxy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "comun/archivo_privado.h"
#include "comun/error_sistema.h"
#include "comun/utf8.h"
#include "config/configuracion.h"

namespace sendal {
namespace {

// A record carries the user's exception list, and GNOME's of a few thousand hosts runs to a few hundred
// kilobytes. The writer refuses what the reader would, so nothing saved is lost on the way back.
constexpr std::size_t LIMITE_REGISTRO = 4 * 1024 * 1024;

// The whole file as text; nothing when it is missing, unreadable, not a regular file of a sensible size,
// or not UTF-8.
std::optional<std::string> leer_texto(const std::filesystem::path& ruta) {
  auto texto = leer_archivo_privado(ruta, LIMITE_REGISTRO);
  if (!texto || primer_byte_invalido(*texto) != std::string::npos) return std::nullopt;
  return std::move(*texto);
}

std::expected<void, ErrorProxy> guardar(const std::filesystem::path& ruta, const EstadoProxy& anterior) {
  const auto registro = escribir_estado_proxy(anterior);
  if (registro.size() > LIMITE_REGISTRO) {
    return std::unexpected(ErrorProxy{TipoErrorProxy::GuardarAnterior, texto_error_sistema(EFBIG)});
  }
  if (const auto guardado = escribir_archivo_privado(ruta, registro); !guardado) {
    borrar_archivo_privado(ruta_temporal(ruta));
    return std::unexpected(ErrorProxy{TipoErrorProxy::GuardarAnterior, texto_error_sistema(guardado.error())});
  }
  return {};
}

}  // namespace

std::expected<void, ErrorProxy> activar_proxy(ProxySistema& backend, const std::filesystem::path& ruta_proxy_anterior) {
  // Settings that already point at the listeners are a connection's of ours: a connect while connected,
  // or what a run or a restore that failed left. The record saved before them is the user's and is kept;
  // reading the settings now would save our own listeners. Any other record is stale and gives way.
  const auto nuestro = backend.apunta_a_locales(PUERTO_SOCKS, PUERTO_HTTP);
  if (!nuestro) return std::unexpected(nuestro.error());
  const auto texto = *nuestro ? leer_texto(ruta_proxy_anterior) : std::nullopt;
  const bool ya_guardado = texto && leer_estado_proxy(*texto);
  if (!ya_guardado) {
    const auto anterior = backend.leer();
    if (!anterior) return std::unexpected(anterior.error());
    if (auto guardado = guardar(ruta_proxy_anterior, *anterior); !guardado) return guardado;
  }
  auto apuntado = backend.apuntar_a_locales(PUERTO_SOCKS, PUERTO_HTTP);
  // Nothing was changed, so nothing of this attempt stays behind.
  if (!apuntado && !ya_guardado) borrar_archivo_privado(ruta_proxy_anterior);
  return apuntado;
}

std::expected<void, ErrorProxy> restaurar_proxy(ProxySistema& backend, const std::filesystem::path& ruta_proxy_anterior) {
  const auto texto = leer_texto(ruta_proxy_anterior);
  const auto anterior = texto ? leer_estado_proxy(*texto) : std::nullopt;
  auto resultado = backend.restaurar(anterior);
  // A record that could not be put back waits for the next try: the next disconnect, the next start.
  if (resultado || !anterior || !backend.reintentable()) borrar_archivo_privado(ruta_proxy_anterior);
  return resultado;
}

void restaurar_al_arrancar(ProxySistema& backend, const std::filesystem::path& ruta_proxy_anterior,
                           std::ostream& avisos) {
  const auto leido = leer_texto(ruta_proxy_anterior);
  if (!leido) return;
  const auto anterior = leer_estado_proxy(*leido);
  if (anterior) {
    // Start-up never fails. A backend that could put the record back later keeps it for the next start.
    if (const auto resultado = backend.restaurar(anterior); !resultado && backend.reintentable()) {
      avisos << "no se pudo restaurar el proxy que quedo puesto de la sesion anterior: " << texto(resultado.error())
             << '\n';
      return;
    }
  }
  borrar_archivo_privado(ruta_proxy_anterior);
  if (anterior) avisos << "se restauro el proxy que quedo puesto de la sesion anterior\n";
}

void restaurar_al_liberar(ProxySistema& backend, const std::filesystem::path& ruta_proxy_anterior) {
  struct stat datos {};
  if (::stat(ruta_proxy_anterior.c_str(), &datos) != 0) return;
  // The state is going away; there is nobody left to report a failure to.
  [[maybe_unused]] const auto resultado = restaurar_proxy(backend, ruta_proxy_anterior);
}

}  // namespace sendal
