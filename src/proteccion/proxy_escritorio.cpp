/*
 * Implements the proxy operations once for all desktops, on top of a profile that names the
 * settings and a store that reads and writes them. Reading gathers the user's own values into a
 * record, pointing writes the profile's list, and restoring turns a record back into a list of
 * changes. The order of that list carries through to the store, which is what keeps the mode last.
 */
#include "proteccion/proxy_escritorio.h"

#include <algorithm>

#include "config/configuracion.h"
#include "proteccion/ajustes_escritorio.h"

namespace sendal {
namespace {

ErrorProxy error_red(std::string detalle) { return {TipoErrorProxy::ConfiguracionRed, std::move(detalle)}; }

}  // namespace

ProxyEscritorio::ProxyEscritorio(PerfilEscritorio perfil, std::unique_ptr<AlmacenAjustes> almacen)
    : perfil_(std::move(perfil)), almacen_(std::move(almacen)) {}

std::vector<std::string> ProxyEscritorio::guardados() const {
  std::vector<std::string> nombres;
  // Only the names are used here; the ports are needed just to make the call. Taking them from the
  // list that pointing writes keeps the two in step: a setting added to the profile is also saved
  // and restored.
  for (const auto& [nombre, valor] : perfil_.hacia_locales(PUERTO_SOCKS, PUERTO_HTTP)) nombres.push_back(nombre);
  // The URL goes first: put back before the mode, like every address.
  nombres.insert(nombres.begin(), perfil_.tambien_guardados.begin(), perfil_.tambien_guardados.end());
  return nombres;
}

std::expected<EstadoProxy, ErrorProxy> ProxyEscritorio::leer() {
  AjustesEscritorio ajustes{perfil_.escritorio, {}};
  for (const auto& nombre : guardados()) {
    auto valor = almacen_->valor(nombre);
    if (!valor) return std::unexpected(valor.error());
    // A setting the user never set gets no entry at all, so that restaurar can tell it from one
    // set to an empty text.
    if (*valor) ajustes.valores.emplace_back(nombre, std::move(**valor));
  }
  const auto modo = almacen_->valor(perfil_.modo);
  if (!modo) return std::unexpected(modo.error());
  auto excepciones = almacen_->valor(perfil_.excepciones);
  if (!excepciones) return std::unexpected(excepciones.error());
  // An unset mode counts as inactive, whatever the desktop's default is.
  return EstadoProxy{.activo = modo->has_value() && **modo != perfil_.modo_apagado,
                     .servidor = escribir_ajustes(ajustes),
                     .excepciones = excepciones->value_or("")};
}

std::expected<void, ErrorProxy> ProxyEscritorio::apuntar_a_locales(std::uint16_t puerto_socks,
                                                                   std::uint16_t puerto_http) {
  std::vector<CambioAjuste> cambios;
  for (auto& [nombre, valor] : perfil_.hacia_locales(puerto_socks, puerto_http)) {
    cambios.push_back({std::move(nombre), std::move(valor)});
  }
  return almacen_->cambiar(cambios);
}

std::expected<bool, ErrorProxy> ProxyEscritorio::apunta_a_locales() {
  // Stops at the first difference, and an unset setting differs from any text. A user who changed
  // just the HTTP host therefore gets false, and the mode is left as it is.
  for (const auto& [nombre, nuestro] : perfil_.hacia_locales(PUERTO_SOCKS, PUERTO_HTTP)) {
    const auto valor = almacen_->valor(nombre);
    if (!valor) return std::unexpected(valor.error());
    if (*valor != nuestro) return false;
  }
  return true;
}

std::expected<void, ErrorProxy> ProxyEscritorio::restaurar(const std::optional<EstadoProxy>& anterior) {
  if (!anterior) {
    const auto nuestro = apunta_a_locales();
    if (!nuestro) return std::unexpected(nuestro.error());
    if (!*nuestro) return {};
    const CambioAjuste apagar{perfil_.modo, perfil_.modo_apagado};
    // A span over the single local change; only the mode is written, and the addresses stay.
    return almacen_->cambiar({&apagar, 1});
  }
  const auto ajustes = leer_ajustes(anterior->servidor);
  // Checked before anything is written: setting names and value texts of one desktop mean nothing
  // in the store of another.
  if (!ajustes || ajustes->escritorio != perfil_.escritorio) {
    return std::unexpected(error_red("el proxy guardado no es un registro de este escritorio"));
  }
  std::vector<CambioAjuste> cambios;
  for (const auto& nombre : guardados()) {
    const auto guardado = std::ranges::find(ajustes->valores, nombre, &std::pair<std::string, std::string>::first);
    // Walks the full list of names rather than the record, so a setting missing from the record
    // becomes an unset. If "http.host" was not saved, our address is removed instead of staying
    // behind.
    cambios.push_back({nombre, guardado == ajustes->valores.end() ? std::nullopt : std::optional(guardado->second)});
  }
  return almacen_->cambiar(cambios);
}

}  // namespace sendal
