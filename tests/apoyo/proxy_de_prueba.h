#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "proteccion/proxy_sistema.h"

namespace sendal::prueba {

// A system-proxy backend that records what it was asked and answers as told. It points at the listeners
// from a pointing that worked until a restore that worked, as a desktop's settings would.
class ProxyDePrueba final : public ProxySistema {
 public:
  std::expected<EstadoProxy, ErrorProxy> leer() override { return en_vigor; }
  std::expected<bool, ErrorProxy> apunta_a_locales(std::uint16_t, std::uint16_t) override { return apuntado; }
  std::expected<void, ErrorProxy> apuntar_a_locales(std::uint16_t socks, std::uint16_t http) override {
    puertos_apuntados.emplace_back(socks, http);
    if (respuesta_apuntar) apuntado = true;
    return respuesta_apuntar;
  }
  std::expected<void, ErrorProxy> restaurar(const std::optional<EstadoProxy>& anterior) override {
    restauraciones.push_back(anterior);
    if (respuesta_restaurar) apuntado = false;
    return respuesta_restaurar;
  }
  bool reintentable() const override { return true; }

  std::expected<EstadoProxy, ErrorProxy> en_vigor = EstadoProxy{false, "", ""};
  std::expected<void, ErrorProxy> respuesta_apuntar;
  std::expected<void, ErrorProxy> respuesta_restaurar;
  bool apuntado = false;
  std::vector<std::optional<EstadoProxy>> restauraciones;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> puertos_apuntados;
};

}  // namespace sendal::prueba
