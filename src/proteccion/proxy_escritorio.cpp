#include "proteccion/proxy_escritorio.h"

#include <algorithm>

#include "config/configuracion.h"
#include "proteccion/ajustes_escritorio.h"

namespace sendal {

ProxyEscritorio::ProxyEscritorio(PerfilEscritorio perfil, std::unique_ptr<AlmacenAjustes> almacen)
    : perfil_(std::move(perfil)), almacen_(std::move(almacen)) {}

std::vector<CambioAjuste> ProxyEscritorio::al_conectar(std::uint16_t puerto_socks, std::uint16_t puerto_http) const {
  std::vector<CambioAjuste> cambios = perfil_.mientras_conectado;
  for (auto& [nombre, valor] : perfil_.hacia_locales(puerto_socks, puerto_http)) {
    cambios.push_back({std::move(nombre), std::move(valor)});
  }
  return cambios;
}

std::expected<EstadoProxy, ErrorProxy> ProxyEscritorio::leer() {
  const auto nuestro = apunta_a_locales(PUERTO_SOCKS, PUERTO_HTTP);
  if (!nuestro) return std::unexpected(nuestro.error());
  AjustesEscritorio ajustes{perfil_.escritorio, {}};
  for (const auto& cambio : al_conectar(PUERTO_SOCKS, PUERTO_HTTP)) {
    auto valor = almacen_->valor(cambio.nombre);
    if (!valor) return std::unexpected(valor.error());
    if (*nuestro && *valor == cambio.valor) continue;
    if (*valor) ajustes.valores.emplace_back(cambio.nombre, std::move(**valor));
  }
  const auto modo = almacen_->valor(perfil_.modo);
  if (!modo) return std::unexpected(modo.error());
  auto excepciones = almacen_->valor(perfil_.excepciones);
  if (!excepciones) return std::unexpected(excepciones.error());
  return EstadoProxy{.activo = !*nuestro && modo->has_value() && **modo != perfil_.modo_apagado,
                     .servidor = escribir_ajustes(ajustes),
                     .excepciones = excepciones->value_or("")};
}

std::expected<bool, ErrorProxy> ProxyEscritorio::apunta_a_locales(std::uint16_t puerto_socks,
                                                                  std::uint16_t puerto_http) {
  for (const auto& [nombre, nuestro] : perfil_.hacia_locales(puerto_socks, puerto_http)) {
    const auto valor = almacen_->valor(nombre);
    if (!valor) return std::unexpected(valor.error());
    if (*valor != nuestro) return false;
  }
  return true;
}

std::expected<void, ErrorProxy> ProxyEscritorio::apuntar_a_locales(std::uint16_t puerto_socks,
                                                                   std::uint16_t puerto_http) {
  const auto cambios = al_conectar(puerto_socks, puerto_http);
  return almacen_->cambiar(cambios);
}

std::expected<void, ErrorProxy> ProxyEscritorio::restaurar(const std::optional<EstadoProxy>& anterior) {
  const auto ajustes = anterior ? leer_ajustes(anterior->servidor) : std::nullopt;
  if (!ajustes || ajustes->escritorio != perfil_.escritorio) {
    const auto nuestro = apunta_a_locales(PUERTO_SOCKS, PUERTO_HTTP);
    if (!nuestro) return std::unexpected(nuestro.error());
    if (!*nuestro) return {};
    const CambioAjuste apagar{perfil_.modo, perfil_.modo_apagado};
    return almacen_->cambiar({&apagar, 1});
  }
  std::vector<CambioAjuste> cambios;
  for (const auto& escrito : al_conectar(PUERTO_SOCKS, PUERTO_HTTP)) {
    const auto valor = almacen_->valor(escrito.nombre);
    if (!valor) return std::unexpected(valor.error());
    if (*valor != escrito.valor) continue;
    const auto guardado =
        std::ranges::find(ajustes->valores, escrito.nombre, &std::pair<std::string, std::string>::first);
    cambios.push_back(
        {escrito.nombre, guardado == ajustes->valores.end() ? std::nullopt : std::optional(guardado->second)});
  }
  if (cambios.empty()) return {};
  return almacen_->cambiar(cambios);
}

}  // namespace sendal
