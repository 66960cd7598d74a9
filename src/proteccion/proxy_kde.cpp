#include "proteccion/proxy_kde.h"

#include <gio/gio.h>

#include <cerrno>
#include <string>

#include "comun/archivo_usuario.h"
#include "comun/error_sistema.h"
#include "comun/rellenar.h"
#include "proteccion/archivo_kconfig.h"
#include "proteccion/proxy_escritorio.h"

namespace sendal {
namespace {

constexpr std::string_view GRUPO = "Proxy Settings";

// KDE's configuration files are a few kilobytes; anything this large is not one.
constexpr std::size_t LIMITE_ARCHIVO = 1 << 20;

ErrorProxy error_red(std::string detalle) { return {TipoErrorProxy::ConfiguracionRed, std::move(detalle)}; }

// The file as KDE keeps it: read and written through a link to wherever it lives, with its mode kept. A
// group or a file that a change had to add goes again once a later change leaves it empty, as long as
// this store made it: nothing is left that was not there.
class AlmacenKde final : public AlmacenAjustes {
 public:
  AlmacenKde(std::filesystem::path ruta, std::function<void()> avisar)
      : ruta_(std::move(ruta)), avisar_(std::move(avisar)) {}

  std::expected<std::optional<std::string>, ErrorProxy> valor(const std::string& nombre) override {
    const auto texto = leer();
    if (!texto) return std::unexpected(texto.error());
    auto valor = valor_kconfig(texto->value_or(""), GRUPO, nombre);
    if (!valor) return std::unexpected(error_red(valor.error()));
    return std::move(*valor);
  }

  std::expected<void, ErrorProxy> cambiar(std::span<const CambioAjuste> cambios) override {
    const auto texto = leer();
    if (!texto) return std::unexpected(texto.error());
    const std::string antes = texto->value_or("");
    auto nuevo = cambiar_kconfig(antes, GRUPO, cambios);
    if (!nuevo) return std::unexpected(error_red(nuevo.error()));
    const bool habia_archivo = texto->has_value();
    const bool grupo_nuevo = !hay_grupo_kconfig(antes, GRUPO) && hay_grupo_kconfig(*nuevo, GRUPO);
    if (grupo_anadido_ && !grupo_nuevo) *nuevo = quitar_grupo_vacio_kconfig(*nuevo, GRUPO);
    if (nuevo->empty() && (archivo_anadido_ || !habia_archivo)) {
      if (const auto borrado = borrar_archivo_usuario(ruta_); !borrado) {
        return std::unexpected(error_escribir(borrado.error()));
      }
    } else if (const auto escrito = escribir_archivo_usuario(ruta_, *nuevo); !escrito) {
      return std::unexpected(error_escribir(escrito.error()));
    }
    grupo_anadido_ = (grupo_anadido_ || grupo_nuevo) && hay_grupo_kconfig(*nuevo, GRUPO);
    archivo_anadido_ = (archivo_anadido_ || !habia_archivo) && !nuevo->empty();
    avisar_();
    return {};
  }

 private:
  // A missing file holds no settings of the user's.
  std::expected<std::optional<std::string>, ErrorProxy> leer() const {
    auto texto = leer_archivo_usuario(ruta_, LIMITE_ARCHIVO);
    if (!texto && texto.error() == ENOENT) return std::nullopt;
    if (!texto) return std::unexpected(error_red(rellenar("no se puede leer {}: {}", {ruta_.native(), texto_error_sistema(texto.error())})));
    return std::move(*texto);
  }

  ErrorProxy error_escribir(int error) const {
    // A file made read-only says so: the user meant it to stay as it is.
    const auto causa = error == EACCES ? std::string("es de solo lectura") : texto_error_sistema(error);
    return error_red(rellenar("no se puede escribir {}: {}", {ruta_.native(), causa}));
  }

  std::filesystem::path ruta_;
  std::function<void()> avisar_;
  bool grupo_anadido_ = false;
  bool archivo_anadido_ = false;
};

PerfilEscritorio perfil_kde() {
  return {
      .escritorio = "kde",
      .hacia_locales =
          [](std::uint16_t socks, std::uint16_t http) {
            const std::string proxy_http = rellenar("http://127.0.0.1 {}", {std::to_string(http)});
            return std::vector<std::pair<std::string, std::string>>{
                {"httpProxy", proxy_http},
                {"httpsProxy", proxy_http},
                {"socksProxy", rellenar("socks://127.0.0.1 {}", {std::to_string(socks)})},
                {"ProxyType", "1"}};
          },
      // KIO's reversed list sends through the proxy only the hosts it names; its manual mode uses the FTP
      // proxy too.
      .mientras_conectado = {{"ReversedException", "false"}, {"ftpProxy", std::nullopt}},
      .modo = "ProxyType",
      .modo_apagado = "0",
      .excepciones = "NoProxyFor",
  };
}

}  // namespace

void avisar_a_kio() {
  // Returns a reference to the shared session connection, or null without a bus; the unref at the
  // end gives back that reference only.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;
  // A signal nobody may be listening for: its failure changes nothing already written.
  g_dbus_connection_emit_signal(bus, nullptr, "/KIO/Scheduler", "org.kde.KIO.Scheduler", "reparseSlaveConfiguration",
                                g_variant_new("(s)", ""), nullptr);
  // Emitting only queues the message. Without the flush, a program that ends right afterwards
  // could exit before it is sent.
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

std::unique_ptr<ProxySistema> proxy_kde(std::filesystem::path kioslaverc, std::function<void()> avisar) {
  return std::make_unique<ProxyEscritorio>(perfil_kde(), std::make_unique<AlmacenKde>(std::move(kioslaverc), std::move(avisar)));
}

}  // namespace sendal
