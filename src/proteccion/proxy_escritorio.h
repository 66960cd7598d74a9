#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proteccion/proxy_sistema.h"

namespace sendal {

// One setting to change: a value text to write, or nothing to unset it (the desktop's default applies).
struct CambioAjuste {
  std::string nombre;
  std::optional<std::string> valor;

  friend bool operator==(const CambioAjuste&, const CambioAjuste&) = default;
};

// Where one desktop keeps its proxy settings, setting by setting, each value as the desktop's own text.
class AlmacenAjustes {
 public:
  virtual ~AlmacenAjustes() = default;

  // The value the user set; nothing when the desktop's default applies.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, ErrorProxy> valor(const std::string& nombre) = 0;

  // Writes the changes as one step where the store allows it, and in the order given where it does not.
  [[nodiscard]] virtual std::expected<void, ErrorProxy> cambiar(std::span<const CambioAjuste> cambios) = 0;
};

// What the backend needs to know of one desktop's settings.
struct PerfilEscritorio {
  std::string escritorio;  // the first word of a saved record: "gnome", "kde"
  // The settings that point the proxy at listeners on 127.0.0.1 with these ports (SOCKS, HTTP), with the
  // mode last so that no reader sees the manual mode before its addresses.
  std::function<std::vector<std::pair<std::string, std::string>>(std::uint16_t, std::uint16_t)> hacia_locales;
  // Changed with them while connected, before the mode, and put back with them: settings under which some
  // traffic would miss the listeners, or take along what the user never meant for them (a reversed
  // exception list, an old FTP proxy, HTTP credentials).
  std::vector<CambioAjuste> mientras_conectado;
  std::string modo;          // the setting that says whether and how a proxy is used
  std::string modo_apagado;  // its value for no proxy
  std::string excepciones;   // the exception list: recorded, never written
};

// The desktop's own proxy settings, through its store. Only the settings of the profile's two lists are
// ever written.
//
// The saved record: `activo` is whether the mode, as the user set it, uses a proxy; `servidor` holds the
// settings that connecting changes, in the form of escribir_ajustes (those the user never set are left
// out); `excepciones` the user's own exception list as the desktop's text, empty where the default
// applies. Settings that already point at the listeners when they are read are not the user's: each one
// that holds what connecting would write is left out, so the record says "no proxy".
//
// Putting a record back writes the record's value (or unsets the setting) only where the setting still
// holds what connecting wrote: one the user changed meanwhile is theirs. The exception list is never
// touched. Without a record, or with one of another desktop, the proxy is turned off only when every
// setting still points at our listeners: anything else is the user's and is left alone.
class ProxyEscritorio final : public ProxySistema {
 public:
  ProxyEscritorio(PerfilEscritorio perfil, std::unique_ptr<AlmacenAjustes> almacen);

  std::expected<EstadoProxy, ErrorProxy> leer() override;
  std::expected<bool, ErrorProxy> apunta_a_locales(std::uint16_t puerto_socks, std::uint16_t puerto_http) override;
  std::expected<void, ErrorProxy> apuntar_a_locales(std::uint16_t puerto_socks, std::uint16_t puerto_http) override;
  std::expected<void, ErrorProxy> restaurar(const std::optional<EstadoProxy>& anterior) override;
  bool reintentable() const override { return true; }

 private:
  // What connecting writes, in its order.
  [[nodiscard]] std::vector<CambioAjuste> al_conectar(std::uint16_t puerto_socks, std::uint16_t puerto_http) const;

  PerfilEscritorio perfil_;
  std::unique_ptr<AlmacenAjustes> almacen_;
};

}  // namespace sendal
