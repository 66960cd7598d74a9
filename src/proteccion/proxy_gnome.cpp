#include "proteccion/proxy_gnome.h"

// The session's default backend is GIO's API for backends, behind this definition.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <map>
#include <string>

#include "comun/rellenar.h"

namespace sendal {
namespace {

// GObject references held for one operation.
struct SoltarObjeto {
  // A type rather than a function pointer as the deleter, because the map in cambiar creates its
  // entries empty, and a unique_ptr with a pointer deleter cannot be default-constructed.
  void operator()(gpointer objeto) const { g_object_unref(objeto); }
};
using Ajustes = std::unique_ptr<GSettings, SoltarObjeto>;
using Esquema = std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)>;
using Variante = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;
using Contexto = std::unique_ptr<GMainContext, decltype(&g_main_context_unref)>;

// While it lives, `contexto` is the calling thread's default main context, so the GLib objects made
// meanwhile report their events there; what the context already holds is dispatched first.
class EnContexto {
 public:
  explicit EnContexto(GMainContext* contexto) : contexto_(contexto) {
    g_main_context_push_thread_default(contexto_);
    while (g_main_context_iteration(contexto_, FALSE)) {
    }
  }
  ~EnContexto() { g_main_context_pop_thread_default(contexto_); }
  EnContexto(const EnContexto&) = delete;
  EnContexto& operator=(const EnContexto&) = delete;

 private:
  GMainContext* contexto_;
};

ErrorProxy error_red(std::string detalle) { return {TipoErrorProxy::ConfiguracionRed, std::move(detalle)}; }

// Takes over the error and frees it, so the caller must not use it afterwards. Null is accepted.
std::string mensaje(GError* error) {
  std::string texto = error != nullptr ? error->message : "error desconocido";
  g_clear_error(&error);
  return texto;
}

// The schema object of one setting name: "mode" is the parent's, "http.host" the child http's.
struct Clave {
  std::string hijo;  // empty for the parent
  std::string clave;
};

// Splits at the first dot: "http.host" gives {"http", "host"}, and "mode" gives an empty child and
// "mode".
Clave partir(const std::string& nombre) {
  const auto punto = nombre.find('.');
  if (punto == std::string::npos) return {{}, nombre};
  return {nombre.substr(0, punto), nombre.substr(punto + 1)};
}

// GLib's keyfile backend (a session's store when GSETTINGS_BACKEND=keyfile, as in the end-to-end tests)
// reloads its file when a file monitor reports a change, in the main context that was the thread's
// default where the backend was made, and it has no lock of its own: reloaded on GTK's main loop while the
// command thread wrote, the file lost keys and the process could crash. So the store makes the session's
// backend, and does all its work, with a main context of its own as the thread's default, and dispatches
// what that context holds before each operation: the backend's events then run on the thread that uses it,
// between operations.
class AlmacenGnome final : public AlmacenAjustes {
 public:
  // Holds its own reference for the life of the store, so the caller may drop theirs. Null stands
  // for the default backend and needs no counting. Copying is disabled because a copy would
  // release a reference it never took.
  explicit AlmacenGnome(GSettingsBackend* respaldo) : respaldo_(respaldo) {
    if (respaldo_ != nullptr) g_object_ref(respaldo_);
  }
  ~AlmacenGnome() override {
    if (respaldo_ != nullptr) g_object_unref(respaldo_);
  }
  AlmacenGnome(const AlmacenGnome&) = delete;
  AlmacenGnome& operator=(const AlmacenGnome&) = delete;

  std::expected<std::optional<std::string>, ErrorProxy> valor(const std::string& nombre) override {
    const EnContexto aqui(contexto_.get());
    const auto clave = partir(nombre);
    auto ajustes = abrir(clave.hijo);
    if (!ajustes) return std::unexpected(ajustes.error());
    const Variante valor(g_settings_get_user_value(ajustes->get(), clave.clave.c_str()), g_variant_unref);
    if (!valor) return std::nullopt;
    gchar* texto = g_variant_print(valor.get(), FALSE);
    std::string resultado(texto);
    g_free(texto);
    return resultado;
  }

  std::expected<void, ErrorProxy> cambiar(std::span<const CambioAjuste> cambios) override {
    const EnContexto aqui(contexto_.get());
    // One step across the schemas: the children are taken from the parent once it is delayed, so their
    // writes wait in the parent's delayed store too, and the one apply hands the backend every key in one
    // write (one dconf change, one keyfile save). A reader never sees half of a change.
    auto padre = abrir("");
    if (!padre) return std::unexpected(padre.error());
    g_settings_delay(padre->get());
    std::map<std::string, Ajustes, std::less<>> hijos;
    for (const auto& cambio : cambios) {
      const auto clave = partir(cambio.nombre);
      GSettings* ajustes = padre->get();
      if (!clave.hijo.empty()) {
        auto& hijo = hijos[clave.hijo];
        if (!hijo) {
          auto tomado = hijo_de(padre->get(), clave.hijo);
          if (!tomado) {
            g_settings_revert(padre->get());
            return std::unexpected(tomado.error());
          }
          hijo = std::move(*tomado);
        }
        ajustes = hijo.get();
      }
      if (auto escrito = escribir(ajustes, clave, cambio.valor); !escrito) {
        g_settings_revert(padre->get());
        return escrito;
      }
    }
    g_settings_apply(padre->get());
    // Written through before the answer: a program killed right after must not lose the change.
    g_settings_sync();
    return {};
  }

 private:
  std::expected<Ajustes, ErrorProxy> abrir(const std::string& hijo) {
    const std::string id = hijo.empty() ? std::string(ESQUEMA_PROXY_GNOME) : rellenar("{}.{}", {ESQUEMA_PROXY_GNOME, hijo});
    GSettingsSchemaSource* fuente = g_settings_schema_source_get_default();
    // GSettings aborts the program on a schema it does not know, so the schema is looked up first.
    const Esquema esquema(fuente != nullptr ? g_settings_schema_source_lookup(fuente, id.c_str(), TRUE) : nullptr,
                          g_settings_schema_unref);
    if (!esquema) return std::unexpected(error_red(rellenar("no estan instalados los ajustes de proxy de GNOME ({})", {id})));
    // Made on first use, inside the store's context: GLib makes the session's backend once per process,
    // and nothing else in the program uses GSettings.
    if (respaldo_ == nullptr) respaldo_ = g_settings_backend_get_default();
    return Ajustes(g_settings_new_full(esquema.get(), respaldo_, nullptr));
  }

  // GSettings aborts the program on a child its schema does not declare or that is not installed, so both
  // are looked up first.
  static std::expected<Ajustes, ErrorProxy> hijo_de(GSettings* padre, const std::string& hijo) {
    GSettingsSchema* esquema = nullptr;
    g_object_get(padre, "settings-schema", &esquema, nullptr);
    const Esquema poseido(esquema, g_settings_schema_unref);
    gchar** hijos = g_settings_schema_list_children(esquema);
    const bool declarado = g_strv_contains(hijos, hijo.c_str());
    g_strfreev(hijos);
    const std::string id = rellenar("{}.{}", {ESQUEMA_PROXY_GNOME, hijo});
    GSettingsSchemaSource* fuente = g_settings_schema_source_get_default();
    const Esquema instalado(fuente != nullptr ? g_settings_schema_source_lookup(fuente, id.c_str(), TRUE) : nullptr,
                            g_settings_schema_unref);
    if (!declarado || !instalado) {
      return std::unexpected(error_red(rellenar("no estan instalados los ajustes de proxy de GNOME ({})", {id})));
    }
    return Ajustes(g_settings_get_child(padre, hijo.c_str()));
  }

  static std::expected<void, ErrorProxy> escribir(GSettings* ajustes, const Clave& clave,
                                                  const std::optional<std::string>& valor) {
    const std::string nombre = clave.hijo.empty() ? clave.clave : rellenar("{}.{}", {clave.hijo, clave.clave});
    // An administrator can lock a key. Asking first turns that into an error naming the setting,
    // before any change to it is queued.
    if (!g_settings_is_writable(ajustes, clave.clave.c_str())) {
      return std::unexpected(error_red(rellenar("el ajuste {} de GNOME no admite cambios", {nombre})));
    }
    if (!valor) {
      // A reset removes the user's value, so that valor answers with nothing again.
      g_settings_reset(ajustes, clave.clave.c_str());
      return {};
    }
    GSettingsSchema* esquema = nullptr;
    // g_object_get hands over a reference of its own, which `poseido` releases on every way out.
    g_object_get(ajustes, "settings-schema", &esquema, nullptr);
    const Esquema poseido(esquema, g_settings_schema_unref);
    GSettingsSchemaKey* datos = g_settings_schema_get_key(esquema, clave.clave.c_str());
    // The type belongs to `datos`, so the key is released only after both the parse and the range
    // check have used it.
    const GVariantType* tipo = g_settings_schema_key_get_value_type(datos);
    GError* error = nullptr;
    GVariant* leido = g_variant_parse(tipo, valor->c_str(), nullptr, nullptr, &error);
    // The schema may allow fewer values than the type does: a mode that is a well-formed string
    // can still be a word the key does not list.
    const bool en_rango = leido != nullptr && g_settings_schema_key_range_check(datos, leido);
    g_settings_schema_key_unref(datos);
    if (leido == nullptr) {
      return std::unexpected(error_red(rellenar("el valor {} de {} no se entiende: {}", {*valor, nombre, mensaje(error)})));
    }
    const Variante poseida(g_variant_ref_sink(leido), g_variant_unref);
    if (!en_rango || !g_settings_set_value(ajustes, clave.clave.c_str(), poseida.get())) {
      return std::unexpected(error_red(rellenar("el valor {} no vale para {}", {*valor, nombre})));
    }
    return {};
  }

  GSettingsBackend* respaldo_;
  Contexto contexto_{g_main_context_new(), g_main_context_unref};
};

PerfilEscritorio perfil_gnome() {
  return {
      .escritorio = "gnome",
      .hacia_locales =
          [](std::uint16_t socks, std::uint16_t http) {
            const std::string local = "'127.0.0.1'";
            return std::vector<std::pair<std::string, std::string>>{
                {"http.host", local},   {"http.port", std::to_string(http)},   {"https.host", local},
                {"https.port", std::to_string(http)}, {"socks.host", local}, {"socks.port", std::to_string(socks)},
                {"mode", "'manual'"}};
          },
      // GNOME's manual mode uses the FTP proxy too, and sends the HTTP credentials to the HTTP proxy.
      .mientras_conectado = {{"ftp.host", std::nullopt}, {"http.use-authentication", "false"}},
      .modo = "mode",
      .modo_apagado = "'none'",
      .excepciones = "ignore-hosts",
  };
}

}  // namespace

bool hay_ajustes_gnome() {
  GSettingsSchemaSource* fuente = g_settings_schema_source_get_default();
  if (fuente == nullptr) return false;
  // TRUE also searches the parent sources, such as the system directories. Only the parent schema
  // is looked up here; abrir checks each child when it is needed.
  const Esquema esquema(g_settings_schema_source_lookup(fuente, ESQUEMA_PROXY_GNOME, TRUE), g_settings_schema_unref);
  return esquema != nullptr;
}

std::unique_ptr<ProxySistema> proxy_gnome(GSettingsBackend* respaldo) {
  return std::make_unique<ProxyEscritorio>(perfil_gnome(), std::make_unique<AlmacenGnome>(respaldo));
}

}  // namespace sendal
