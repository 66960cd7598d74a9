/*
 * Keeps proxy settings in a KConfig file and announces each change to running applications. Every
 * operation starts by reading the whole file; a change edits that text in memory, writes it back
 * in one go and then calls the notifier. The store keeps no copy between calls, so edits made by
 * other programs are seen by the next one. ProxyEscritorio supplies the names and values through
 * the profile built here.
 */
#include "proteccion/proxy_kde.h"

#include <gio/gio.h>

#include <cerrno>
#include <string>

#include "comun/archivo_privado.h"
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

class AlmacenKde final : public AlmacenAjustes {
 public:
  AlmacenKde(std::filesystem::path ruta, std::function<void()> avisar)
      : ruta_(std::move(ruta)), avisar_(std::move(avisar)) {}

  std::expected<std::optional<std::string>, ErrorProxy> valor(const std::string& nombre) override {
    const auto texto = leer();
    if (!texto) return std::unexpected(texto.error());
    // Two levels of result: a text that cannot be interpreted is an error, while an entry that is
    // absent is a success holding nothing.
    auto valor = valor_kconfig(*texto, GRUPO, nombre);
    if (!valor) return std::unexpected(error_red(valor.error()));
    return std::move(*valor);
  }

  std::expected<void, ErrorProxy> cambiar(std::span<const CambioAjuste> cambios) override {
    const auto texto = leer();
    if (!texto) return std::unexpected(texto.error());
    // All changes go into one new text, so the file passes from the old settings to the new ones
    // in a single write. An error here leaves the file untouched.
    const auto nuevo = cambiar_kconfig(*texto, GRUPO, cambios);
    if (!nuevo) return std::unexpected(error_red(nuevo.error()));
    if (const auto escrito = escribir_archivo_privado(ruta_, *nuevo); !escrito) {
      // A failed write may leave its temporary file behind; it is removed before the error is
      // returned.
      borrar_archivo_privado(ruta_temporal(ruta_));
      return std::unexpected(error_red(rellenar("no se puede escribir {}: {}", {ruta_.native(), texto_error_sistema(escrito.error())})));
    }
    // Reached only after a successful write, since listeners react by reading the file again.
    avisar_();
    return {};
  }

 private:
  // A missing file holds no settings of the user's.
  std::expected<std::string, ErrorProxy> leer() const {
    auto texto = leer_archivo_privado(ruta_, LIMITE_ARCHIVO);
    // ENOENT becomes an empty text: valor then finds nothing set, and cambiar builds the file from
    // scratch. Any other failure is reported, because treating it as empty would make cambiar
    // overwrite settings it could not read.
    if (!texto && texto.error() == ENOENT) return std::string();
    if (!texto) return std::unexpected(error_red(rellenar("no se puede leer {}: {}", {ruta_.native(), texto_error_sistema(texto.error())})));
    return std::move(*texto);
  }

  std::filesystem::path ruta_;
  std::function<void()> avisar_;
};

PerfilEscritorio perfil_kde() {
  return {
      .escritorio = "kde",
      .hacia_locales =
          [](std::uint16_t socks, std::uint16_t http) {
            // Host and port are separated by a space, not a colon. HTTPS uses the same text, with
            // the http scheme, because both kinds of traffic go to the one HTTP listener.
            const std::string proxy_http = rellenar("http://127.0.0.1 {}", {std::to_string(http)});
            return std::vector<std::pair<std::string, std::string>>{
                {"httpProxy", proxy_http},
                {"httpsProxy", proxy_http},
                {"socksProxy", rellenar("socks://127.0.0.1 {}", {std::to_string(socks)})},
                {"ProxyType", "1"}};
          },
      .tambien_guardados = {"Proxy Config Script"},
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
