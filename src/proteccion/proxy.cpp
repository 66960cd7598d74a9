#include "proteccion/proxy.h"

#include <sys/stat.h>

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

// A record is a few dozen bytes; anything near this size is not one.
constexpr std::size_t LIMITE_REGISTRO = 64 * 1024;

// The whole file as text; nothing when it is missing, unreadable, not a regular file of a sensible size,
// or not UTF-8.
std::optional<std::string> leer_texto(const std::filesystem::path& ruta) {
  auto texto = leer_archivo_privado(ruta, LIMITE_REGISTRO);
  if (!texto || primer_byte_invalido(*texto) != std::string::npos) return std::nullopt;
  return std::move(*texto);
}

}  // namespace

std::expected<void, ErrorProxy> activar_proxy(ProxySistema& backend, const std::filesystem::path& ruta_proxy_anterior) {
  // A record already saved is a connection's that is still in force (a connect while connected): the
  // settings in force now are our own listeners, and saving them would lose the user's for good.
  const auto texto = leer_texto(ruta_proxy_anterior);
  const bool ya_guardado = texto && leer_estado_proxy(*texto);
  if (!ya_guardado) {
    const auto anterior = backend.leer();
    if (!anterior) return std::unexpected(anterior.error());
    if (const auto guardado = escribir_archivo_privado(ruta_proxy_anterior, escribir_estado_proxy(*anterior)); !guardado) {
      borrar_archivo_privado(ruta_temporal(ruta_proxy_anterior));
      return std::unexpected(ErrorProxy{TipoErrorProxy::GuardarAnterior, texto_error_sistema(guardado.error())});
    }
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
  borrar_archivo_privado(ruta_proxy_anterior);
  return resultado;
}

void restaurar_al_arrancar(ProxySistema& backend, const std::filesystem::path& ruta_proxy_anterior,
                           std::ostream& avisos) {
  const auto texto = leer_texto(ruta_proxy_anterior);
  if (!texto) return;
  const auto anterior = leer_estado_proxy(*texto);
  if (anterior) {
    // Start-up never fails: whatever the backend answers, the record has been dealt with.
    [[maybe_unused]] const auto resultado = backend.restaurar(anterior);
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
