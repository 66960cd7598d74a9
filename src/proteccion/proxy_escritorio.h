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
  // mode last so that no reader sees the manual mode before its addresses. Only these are ever written.
  std::function<std::vector<std::pair<std::string, std::string>>(std::uint16_t, std::uint16_t)> hacia_locales;
  // Saved beside them and put back with them, never written otherwise: the automatic-configuration URL.
  std::vector<std::string> tambien_guardados;
  std::string modo;          // the setting that says whether and how a proxy is used
  std::string modo_apagado;  // its value for no proxy
  std::string excepciones;   // the exception list: recorded, never written
};

// The desktop's own proxy settings, through its store.
//
// The saved record: `activo` is whether the mode, as the user set it, uses a proxy; `servidor` holds the
// settings that pointing at the listeners changes, plus the automatic-configuration URL, in the form of
// escribir_ajustes (those the user never set are left out); `excepciones` the user's own exception list
// as the desktop's text, empty where the default applies. Putting a record back writes every setting of
// `servidor` and unsets the ones it leaves out; the exception list is never touched, since pointing at
// the listeners left it as the user had it. Without a record the proxy is turned off only when every
// setting still points at our listeners: anything else is the user's and is left alone.
class ProxyEscritorio final : public ProxySistema {
 public:
  ProxyEscritorio(PerfilEscritorio perfil, std::unique_ptr<AlmacenAjustes> almacen);

  std::expected<EstadoProxy, ErrorProxy> leer() override;
  std::expected<void, ErrorProxy> apuntar_a_locales(std::uint16_t puerto_socks, std::uint16_t puerto_http) override;
  std::expected<void, ErrorProxy> restaurar(const std::optional<EstadoProxy>& anterior) override;

 private:
  [[nodiscard]] std::vector<std::string> guardados() const;
  [[nodiscard]] std::expected<bool, ErrorProxy> apunta_a_locales();

  PerfilEscritorio perfil_;
  std::unique_ptr<AlmacenAjustes> almacen_;
};

}  // namespace sendal
