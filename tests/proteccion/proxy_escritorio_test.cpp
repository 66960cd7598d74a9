// The memory backend is GIO's API for tests and backends, behind this definition.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "apoyo/directorio_temporal.h"
#include "proteccion/ajustes_escritorio.h"
#include "proteccion/archivo_kconfig.h"
#include "proteccion/estado_proxy.h"
#include "proteccion/proxy_del_escritorio.h"
#include "proteccion/proxy_gnome.h"
#include "proteccion/proxy_kde.h"

// The desktop backends against their real stores: GSettings with GNOME's schema in a memory backend, and
// a kioslaverc file in a temporary directory.
namespace sendal {
namespace {

using prueba::DirectorioTemporal;
namespace fs = std::filesystem;

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look inside an anonymous
// namespace. That is why this function sits in sendal itself and the anonymous namespace is closed
// before it and reopened after it.
void PrintTo(const EstadoProxy& estado, std::ostream* salida) {
  *salida << "{" << estado.activo << ", \"" << estado.servidor << "\", \"" << estado.excepciones << "\"}";
}

namespace {

// --- GNOME ------------------------------------------------------------------------------------------

// Every key the backend may touch or report, as `gsettings get` would print the user's value; nothing
// where the default applies.
using ValoresGnome = std::map<std::string, std::optional<std::string>>;

// A name with a dot is a key of a child schema: http.port is the key port of the schema ending in
// .http. Keys that apuntar_a_locales must leave alone, such as ftp.host, are listed too, so that
// an unwanted write to them shows up when two readings are compared.
const std::vector<std::string> CLAVES_GNOME = {"mode",       "autoconfig-url", "ignore-hosts", "http.host", "http.port",
                                               "https.host", "https.port",     "socks.host",   "socks.port", "ftp.host",
                                               "http.use-authentication"};

// Gives each test its own settings store in memory and a backend built on it. The helpers open
// their own GSettings objects on the same respaldo_, so what a test writes is what proxy_ reads
// and the other way round, and the user's desktop settings stay out of it.
class Gnome : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the schema the lookup in abrir gives null, which abrir goes on to use, so the test
    // has to be skipped before its body runs.
    if (!hay_ajustes_gnome()) GTEST_SKIP() << "GNOME's proxy schema (gsettings-desktop-schemas) is not installed";
  }
  // TearDown runs before the members are destroyed, so proxy_ is still alive when the fixture
  // gives up its reference to the store.
  void TearDown() override { g_object_unref(respaldo_); }

  // An empty hijo opens the proxy schema itself, and "http" opens its child of that name. The
  // caller owns the returned object and has to unref it.
  GSettings* abrir(const std::string& hijo) {
    const std::string id = hijo.empty() ? ESQUEMA_PROXY_GNOME : std::string(ESQUEMA_PROXY_GNOME) + "." + hijo;
    GSettingsSchema* esquema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), id.c_str(), TRUE);
    GSettings* ajustes = g_settings_new_full(esquema, respaldo_, nullptr);
    g_settings_schema_unref(esquema);
    return ajustes;
  }

  // Splits at the first dot: "http.port" gives the settings of the http child and "port", while
  // "mode" gives the root settings and "mode". A new GSettings is opened on each call, and the
  // caller releases it.
  std::pair<GSettings*, std::string> clave(const std::string& nombre) {
    const auto punto = nombre.find('.');
    if (punto == std::string::npos) return {abrir(""), nombre};
    return {abrir(nombre.substr(0, punto)), nombre.substr(punto + 1)};
  }

  void poner(const ValoresGnome& valores) {
    for (const auto& [nombre, valor] : valores) {
      auto [ajustes, k] = clave(nombre);
      if (valor) {
        GSettingsSchema* esquema = nullptr;
        g_object_get(ajustes, "settings-schema", &esquema, nullptr);
        GSettingsSchemaKey* datos = g_settings_schema_get_key(esquema, k.c_str());
        // The text is parsed with the type the schema declares for the key, so a list key takes
        // "@as []" and a port key takes "3128". Text that does not fit gives null, and the
        // assertion then leaves poner, not the test that called it.
        GVariant* v = g_variant_parse(g_settings_schema_key_get_value_type(datos), valor->c_str(), nullptr, nullptr, nullptr);
        ASSERT_NE(v, nullptr) << *valor;
        g_settings_set_value(ajustes, k.c_str(), v);
        g_settings_schema_key_unref(datos);
        g_settings_schema_unref(esquema);
      } else {
        g_settings_reset(ajustes, k.c_str());
      }
      g_object_unref(ajustes);
    }
  }

  ValoresGnome leer() {
    ValoresGnome valores;
    for (const auto& nombre : CLAVES_GNOME) {
      auto [ajustes, k] = clave(nombre);
      // The user value is null when the user has set nothing, which keeps an unset key distinct
      // from one set explicitly to its default.
      GVariant* v = g_settings_get_user_value(ajustes, k.c_str());
      if (v != nullptr) {
        // FALSE leaves out type annotations, so an empty list written as "@as []" comes back as
        // "[]".
        gchar* texto = g_variant_print(v, FALSE);
        valores[nombre] = texto;
        g_free(texto);
        g_variant_unref(v);
      } else {
        valores[nombre] = std::nullopt;
      }
      g_object_unref(ajustes);
    }
    return valores;
  }

  // Must stay declared before proxy_: members are initialised in declaration order, and
  // proxy_gnome needs the store.
  GSettingsBackend* respaldo_ = g_memory_settings_backend_new();
  std::unique_ptr<ProxySistema> proxy_ = proxy_gnome(respaldo_);
};

// What connecting writes, as `gsettings get` prints it; nothing where it unsets the key.
const ValoresGnome LOCALES_GNOME = {
    {"mode", "'manual'"},       {"http.host", "'127.0.0.1'"}, {"http.port", "10809"},  {"https.host", "'127.0.0.1'"},
    {"https.port", "10809"},    {"socks.host", "'127.0.0.1'"}, {"socks.port", "10808"}, {"ftp.host", std::nullopt},
    {"http.use-authentication", "false"}};

ValoresGnome con(ValoresGnome base, const ValoresGnome& encima) {
  for (const auto& [nombre, valor] : encima) base[nombre] = valor;
  return base;
}

TEST_F(Gnome, LeerApuntarYRestaurarDejaCadaAjusteComoEstaba) {
  struct Caso {
    const char* nombre;
    ValoresGnome antes;
    EstadoProxy leido;
  };
  const Caso casos[] = {
      {"nada puesto", {}, {false, "gnome", ""}},
      {"manual, con un FTP viejo y credenciales",
       {{"mode", "'manual'"}, {"http.host", "'Proxy.Example'"}, {"http.port", "3128"}, {"socks.host", "'10.0.0.9'"},
        {"socks.port", "1080"}, {"ignore-hosts", "['intranet', '*.local']"}, {"ftp.host", "'ftp.example'"},
        {"http.use-authentication", "true"}},
       {true,
        "gnome;ftp.host='ftp.example';http.use-authentication=true;http.host='Proxy.Example';http.port=3128;"
        "socks.host='10.0.0.9';socks.port=1080;mode='manual'",
        "['intranet', '*.local']"}},
      {"automatico con URL",
       {{"mode", "'auto'"}, {"autoconfig-url", "'http://wpad.example/proxy.pac?a=1;b=2'"}},
       {true, "gnome;mode='auto'", ""}},
      {"apagado con direcciones",
       {{"mode", "'none'"}, {"https.host", "'ñandú.example'"}, {"https.port", "0"}, {"ignore-hosts", "@as []"}},
       {false, "gnome;https.host='ñandú.example';https.port=0;mode='none'", "[]"}},
      {"valores raros", {{"http.host", "\"it's;%\""}, {"http.port", "65535"}},
       {false, "gnome;http.host=\"it's%3B%25\";http.port=65535", ""}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    for (const auto& nombre : CLAVES_GNOME) poner({{nombre, std::nullopt}});
    poner(caso.antes);
    const auto antes = leer();

    const auto leido = proxy_->leer();
    ASSERT_TRUE(leido.has_value()) << texto(leido.error());
    EXPECT_EQ(*leido, caso.leido);

    ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
    EXPECT_EQ(leer(), con(antes, LOCALES_GNOME)) << "only the listeners, the mode, FTP and the credentials' switch";
    EXPECT_EQ(proxy_->apunta_a_locales(10808, 10809), true);

    ASSERT_TRUE(proxy_->restaurar(*leido).has_value());
    EXPECT_EQ(leer(), antes);
    EXPECT_EQ(proxy_->apunta_a_locales(10808, 10809), false);
  }
}

// Settings left on our listeners (a record lost, or a restore that failed) are not the user's: a connect
// records them as no proxy, and its disconnect turns the proxy off instead of writing them back.
TEST_F(Gnome, LoQueYaApuntaANosotrosSeLeeComoSinProxy) {
  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  poner({{"ignore-hosts", "['mio']"}, {"autoconfig-url", "'http://wpad/x.pac'"}});
  const auto leido = proxy_->leer();
  ASSERT_TRUE(leido.has_value()) << texto(leido.error());
  EXPECT_EQ(*leido, (EstadoProxy{false, "gnome", "['mio']"}));

  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  ASSERT_TRUE(proxy_->restaurar(*leido).has_value());
  auto esperado = leer();
  for (const auto& [nombre, valor] : LOCALES_GNOME) esperado[nombre] = std::nullopt;
  esperado["ignore-hosts"] = "['mio']";
  esperado["autoconfig-url"] = "'http://wpad/x.pac'";
  EXPECT_EQ(leer(), esperado);
}

// What the user changed while connected is theirs; the rest goes back.
TEST_F(Gnome, AlRestaurarSoloVuelveLoQueSigueApuntandoANosotros) {
  poner({{"mode", "'manual'"}, {"http.host", "'viejo'"}, {"http.port", "3128"}, {"socks.host", "'s'"}});
  const auto leido = proxy_->leer();
  ASSERT_TRUE(leido.has_value());
  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  poner({{"mode", "'none'"}, {"http.host", "'nuevo.example'"}});

  ASSERT_TRUE(proxy_->restaurar(*leido).has_value());
  const auto despues = leer();
  EXPECT_EQ(despues.at("mode"), "'none'");
  EXPECT_EQ(despues.at("http.host"), "'nuevo.example'");
  EXPECT_EQ(despues.at("http.port"), "3128");
  EXPECT_EQ(despues.at("socks.host"), "'s'");
  EXPECT_EQ(despues.at("https.host"), std::nullopt);
  EXPECT_EQ(despues.at("http.use-authentication"), std::nullopt);
}

TEST_F(Gnome, SinRegistroOConUnoDeOtroEscritorioSoloSeApagaLoQueApuntaANuestrosPuertos) {
  for (const std::optional<EstadoProxy>& anterior :
       {std::optional<EstadoProxy>(), std::optional(EstadoProxy{true, "kde;ProxyType=1", ""}),
        std::optional(EstadoProxy{true, "10.0.0.1:3128", ""}), std::optional(EstadoProxy{true, "gnome;mode=%XX", ""})}) {
    SCOPED_TRACE(anterior ? anterior->servidor : "(ninguno)");
    ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
    ASSERT_TRUE(proxy_->restaurar(anterior).has_value());
    EXPECT_EQ(leer()["mode"], "'none'");

    poner({{"mode", "'manual'"}, {"http.port", "8080"}});
    const auto antes = leer();
    ASSERT_TRUE(proxy_->restaurar(anterior).has_value());
    EXPECT_EQ(leer(), antes);
  }
}

TEST_F(Gnome, UnRegistroConUnValorQueNoValeNoCambiaNada) {
  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  const auto antes = leer();
  const auto mal_valor = proxy_->restaurar(EstadoProxy{true, "gnome;http.host='a';http.port='texto'", ""});
  ASSERT_FALSE(mal_valor.has_value());
  EXPECT_EQ(texto(mal_valor.error()),
            "no se puede leer la configuracion de red: el valor 'texto' de http.port no se entiende: 0-7:can not parse "
            "as value of type 'i'");
  EXPECT_EQ(leer(), antes) << "a record that cannot be applied changes nothing";
}

// A settings backend that keeps its values in memory and counts how they arrive: one write of a tree is
// one step, as dconf and the keyfile backend each make one change of it.
struct RespaldoContado {
  GSettingsBackend padre;
  GHashTable* valores;  // path -> GVariant
  int arboles;
  int sueltas;  // single writes and resets
};
struct RespaldoContadoClass {
  GSettingsBackendClass padre;
};

G_DEFINE_TYPE(RespaldoContado, respaldo_contado, G_TYPE_SETTINGS_BACKEND)

RespaldoContado* contado(GSettingsBackend* respaldo) { return reinterpret_cast<RespaldoContado*>(respaldo); }

GVariant* leer_contado(GSettingsBackend* respaldo, const gchar* clave, const GVariantType*, gboolean por_defecto) {
  if (por_defecto) return nullptr;
  auto* valor = static_cast<GVariant*>(g_hash_table_lookup(contado(respaldo)->valores, clave));
  return valor != nullptr ? g_variant_ref(valor) : nullptr;
}

void guardar_contado(GSettingsBackend* respaldo, const gchar* clave, GVariant* valor) {
  if (valor == nullptr) {
    g_hash_table_remove(contado(respaldo)->valores, clave);
  } else {
    g_hash_table_replace(contado(respaldo)->valores, g_strdup(clave), g_variant_ref_sink(valor));
  }
}

gboolean escribir_contado(GSettingsBackend* respaldo, const gchar* clave, GVariant* valor, gpointer origen) {
  ++contado(respaldo)->sueltas;
  guardar_contado(respaldo, clave, valor);
  g_settings_backend_changed(respaldo, clave, origen);
  return TRUE;
}

gboolean escribir_arbol_contado(GSettingsBackend* respaldo, GTree* arbol, gpointer origen) {
  ++contado(respaldo)->arboles;
  g_tree_foreach(arbol, [](gpointer clave, gpointer valor, gpointer datos) -> gboolean {
    guardar_contado(static_cast<GSettingsBackend*>(datos), static_cast<const gchar*>(clave), static_cast<GVariant*>(valor));
    return FALSE;
  }, respaldo);
  g_settings_backend_changed_tree(respaldo, arbol, origen);
  return TRUE;
}

void reponer_contado(GSettingsBackend* respaldo, const gchar* clave, gpointer origen) {
  ++contado(respaldo)->sueltas;
  guardar_contado(respaldo, clave, nullptr);
  g_settings_backend_changed(respaldo, clave, origen);
}

gboolean escribible_contado(GSettingsBackend*, const gchar*) { return TRUE; }
GPermission* permiso_contado(GSettingsBackend*, const gchar*) { return g_simple_permission_new(TRUE); }

void finalizar_contado(GObject* objeto) {
  g_hash_table_unref(reinterpret_cast<RespaldoContado*>(objeto)->valores);
  G_OBJECT_CLASS(respaldo_contado_parent_class)->finalize(objeto);
}

void respaldo_contado_class_init(RespaldoContadoClass* clase) {
  G_OBJECT_CLASS(clase)->finalize = finalizar_contado;
  auto* respaldo = G_SETTINGS_BACKEND_CLASS(clase);
  respaldo->read = leer_contado;
  respaldo->write = escribir_contado;
  respaldo->write_tree = escribir_arbol_contado;
  respaldo->reset = reponer_contado;
  respaldo->get_writable = escribible_contado;
  respaldo->get_permission = permiso_contado;
}

void respaldo_contado_init(RespaldoContado* respaldo) {
  respaldo->valores = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, reinterpret_cast<GDestroyNotify>(g_variant_unref));
}

// A crash between the schemas of one change would leave a mix of the user's settings and ours: each
// change reaches the backend as one write, the four schemas' keys together.
TEST(GnomeEnUnPaso, CadaCambioLlegaAlRespaldoEnUnaSolaEscritura) {
  if (!hay_ajustes_gnome()) GTEST_SKIP() << "GNOME's proxy schema (gsettings-desktop-schemas) is not installed";
  auto* respaldo = static_cast<GSettingsBackend*>(g_object_new(respaldo_contado_get_type(), nullptr));
  {
    const auto proxy = proxy_gnome(respaldo);
    const auto leido = proxy->leer();
    ASSERT_TRUE(leido.has_value());
    ASSERT_TRUE(proxy->apuntar_a_locales(10808, 10809).has_value());
    EXPECT_EQ((std::pair{contado(respaldo)->arboles, contado(respaldo)->sueltas}), (std::pair{1, 0}));
    for (const char* clave : {"/system/proxy/mode", "/system/proxy/http/host", "/system/proxy/https/port",
                              "/system/proxy/socks/port", "/system/proxy/http/use-authentication"}) {
      EXPECT_NE(g_hash_table_lookup(contado(respaldo)->valores, clave), nullptr) << clave;
    }
    ASSERT_TRUE(proxy->restaurar(*leido).has_value());
    EXPECT_EQ((std::pair{contado(respaldo)->arboles, contado(respaldo)->sueltas}), (std::pair{2, 0}));
    EXPECT_EQ(g_hash_table_size(contado(respaldo)->valores), 0u);
  }
  g_object_unref(respaldo);
}

// --- KDE --------------------------------------------------------------------------------------------

class Kde : public ::testing::Test {
 protected:
  void escribir(const std::string& texto) { std::ofstream(ruta_, std::ios::binary) << texto; }
  // A missing file reads as an empty string.
  std::string leer() const {
    std::ifstream archivo(ruta_, std::ios::binary);
    return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
  }

  DirectorioTemporal directorio_;
  fs::path ruta_ = directorio_ / "kioslaverc";
  int avisos_ = 0;
  // Declared last because its initialiser reads ruta_ and its callback counts into avisos_.
  std::unique_ptr<ProxySistema> proxy_ = proxy_kde(ruta_, [this] { ++avisos_; });
};

// Each file goes through a connect and the restore of the record read before it, and the record through
// its JSON text, as it goes through proxy_anterior.json: the file comes back byte for byte, or goes when
// there was none.
TEST_F(Kde, LeerApuntarYRestaurarDejaElArchivoComoEstaba) {
  struct Caso {
    const char* nombre;
    std::optional<std::string> archivo;
    EstadoProxy leido;
  };
  const Caso casos[] = {
      {"sin archivo", std::nullopt, {false, "kde", ""}},
      {"manual con otros grupos",
       "[$Version]\nupdate_info=kio.upd:x\n\n[Proxy Settings]\nAuthMode=0\nNoProxyFor=localhost,.intranet\n"
       "ProxyType=1\nhttpProxy=http://Proxy.Example 3128\nsocksProxy=socks://10.0.0.9 1080\n\n[Cache]\nX=1\n",
       {true, "kde;httpProxy=http://Proxy.Example 3128;socksProxy=socks://10.0.0.9 1080;ProxyType=1",
        "localhost,.intranet"}},
      {"lista de excepciones invertida y FTP",
       "[Proxy Settings]\nNoProxyFor=solo.esto\nProxyType=1\nReversedException=true\nftpProxy=ftp://viejo 21\n",
       {true, "kde;ReversedException=true;ftpProxy=ftp://viejo 21;ProxyType=1", "solo.esto"}},
      {"automatico", "[Proxy Settings]\nProxy Config Script=http://wpad/p.pac;x\nProxyType=2\n",
       {true, "kde;ProxyType=2", ""}},
      {"apagado", "[Proxy Settings]\nProxyType=0\nhttpsProxy=https://ñ 1\n",
       {false, "kde;httpsProxy=https://ñ 1;ProxyType=0", ""}},
      {"Latin-1", "[Proxy Settings]\nProxyType=1\nhttpProxy=http://jos\xE9 8080\n",
       {true, "kde;httpProxy=http://jos%E9 8080;ProxyType=1", ""}},
      {"sin el grupo, CRLF", "[General]\r\nX=1\r\n", {false, "kde", ""}},
      {"vacio", "", {false, "kde", ""}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    fs::remove(ruta_);
    if (caso.archivo) escribir(*caso.archivo);
    avisos_ = 0;

    const auto leido = proxy_->leer();
    ASSERT_TRUE(leido.has_value()) << texto(leido.error());
    EXPECT_EQ(*leido, caso.leido);

    ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
    const auto apuntado = leer();
    for (const char* linea : {"\nhttpProxy=http://127.0.0.1 10809", "\nhttpsProxy=http://127.0.0.1 10809",
                              "\nsocksProxy=socks://127.0.0.1 10808", "\nProxyType=1", "\nReversedException=false"}) {
      EXPECT_NE(("\n" + apuntado).find(linea), std::string::npos) << linea << " in\n" << apuntado;
    }
    EXPECT_EQ(apuntado.find("ftpProxy"), std::string::npos) << apuntado;
    EXPECT_EQ(avisos_, 1);

    const auto guardado = leer_estado_proxy(escribir_estado_proxy(*leido));
    ASSERT_TRUE(guardado.has_value());
    ASSERT_TRUE(proxy_->restaurar(*guardado).has_value());
    EXPECT_EQ(avisos_, 2);
    EXPECT_EQ(fs::exists(ruta_), caso.archivo.has_value());
    if (caso.archivo) {
      EXPECT_EQ(leer(), *caso.archivo);
    }
  }
}

TEST_F(Kde, LoQueYaApuntaANosotrosSeLeeComoSinProxyYLoCambiadoEsDelUsuario) {
  escribir("[Proxy Settings]\nNoProxyFor=x\n");
  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  const auto leido = proxy_->leer();
  ASSERT_TRUE(leido.has_value());
  EXPECT_EQ(*leido, (EstadoProxy{false, "kde", "x"}));
  ASSERT_TRUE(proxy_->restaurar(*leido).has_value());
  EXPECT_EQ(leer(), "[Proxy Settings]\nNoProxyFor=x\n");

  escribir("[Proxy Settings]\nProxyType=1\nhttpProxy=http://viejo 3128\n");
  const auto suyo = proxy_->leer();
  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  // The user turns the proxy off by hand while connected: that stays, and the rest goes back.
  const auto apagado = cambiar_kconfig(leer(), "Proxy Settings", std::vector<CambioAjuste>{{"ProxyType", "0"}});
  ASSERT_TRUE(apagado.has_value());
  escribir(*apagado);
  ASSERT_TRUE(proxy_->restaurar(*suyo).has_value());
  EXPECT_EQ(leer(), "[Proxy Settings]\nProxyType=0\nhttpProxy=http://viejo 3128\n");
}

TEST_F(Kde, SinRegistroSoloSeApagaLoQueApuntaANuestrosPuertos) {
  escribir("[Proxy Settings]\nNoProxyFor=x\n");
  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  // The file had no ProxyType to begin with, but without a record the backend cannot know that, so
  // it writes an explicit 0.
  ASSERT_TRUE(proxy_->restaurar(std::nullopt).has_value());
  EXPECT_EQ(proxy_->leer()->activo, false);
  EXPECT_NE(leer().find("\nProxyType=0\n"), std::string::npos) << leer();

  // The HTTP entry matches the local listener but the SOCKS entry names another host. A partial
  // match is not enough, so there is neither a write nor a notice.
  const std::string ajeno = "[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 10809\nsocksProxy=socks://otro 1\n";
  escribir(ajeno);
  avisos_ = 0;
  ASSERT_TRUE(proxy_->restaurar(std::nullopt).has_value());
  EXPECT_EQ(leer(), ajeno);
  EXPECT_EQ(avisos_, 0);
}

TEST_F(Kde, UnArchivoBloqueadoODeSoloLecturaNoCambia) {
  const std::string bloqueado = "[Proxy Settings]\nProxyType[$i]=0\n";
  escribir(bloqueado);
  const auto apuntado = proxy_->apuntar_a_locales(10808, 10809);
  ASSERT_FALSE(apuntado.has_value());
  EXPECT_EQ(texto(apuntado.error()),
            "no se puede leer la configuracion de red: la entrada ProxyType de kioslaverc esta bloqueada o lleva opciones");
  EXPECT_EQ(leer(), bloqueado);

  escribir("[Proxy Settings]\nProxyType=0\n");
  fs::permissions(ruta_, fs::perms(0444));
  const auto solo_lectura = proxy_->apuntar_a_locales(10808, 10809);
  ASSERT_FALSE(solo_lectura.has_value());
  EXPECT_EQ(texto(solo_lectura.error()),
            "no se puede leer la configuracion de red: no se puede escribir " + ruta_.string() + ": es de solo lectura");
  EXPECT_EQ(leer(), "[Proxy Settings]\nProxyType=0\n");
  EXPECT_EQ(avisos_, 0);
}

// A kioslaverc kept by a dotfile manager, in a configuration directory the group may write, with a mode
// of its own: written through the link, in the target's directory, and left with its mode.
TEST_F(Kde, UnEnlaceSeSigueYElModoSeConserva) {
  const auto dotfiles = directorio_ / "dotfiles";
  fs::create_directory(dotfiles);
  fs::permissions(directorio_.ruta(), fs::perms(0775));
  const std::string original = "[Proxy Settings]\nProxyType=0\n";
  std::ofstream(dotfiles / "kioslaverc", std::ios::binary) << original;
  fs::permissions(dotfiles / "kioslaverc", fs::perms(0640));
  fs::create_symlink(dotfiles / "kioslaverc", ruta_);

  const auto leido = proxy_->leer();
  ASSERT_TRUE(leido.has_value()) << texto(leido.error());
  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  EXPECT_TRUE(fs::is_symlink(ruta_));
  EXPECT_EQ(proxy_->apunta_a_locales(10808, 10809), true);
  EXPECT_EQ(fs::status(dotfiles / "kioslaverc").permissions(), fs::perms(0640));
  ASSERT_TRUE(proxy_->restaurar(*leido).has_value());
  EXPECT_TRUE(fs::is_symlink(ruta_));
  EXPECT_EQ(leer(), original);
  EXPECT_EQ(fs::status(dotfiles / "kioslaverc").permissions(), fs::perms(0640));
  EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), {}), 1) << "no temporary file is left";
}

// --- Which desktop ----------------------------------------------------------------------------------

TEST(ElegirEscritorio, PrimeroLoQueDiceLaSesionLuegoLoInstalado) {
  struct Caso {
    const char* actual;
    bool hay_gnome, hay_kde;
    Escritorio esperado;
  };
  // The session name is split at colons and whole parts are compared, so "ubuntu:GNOME" matches
  // and "GNOMEX:KDEX" does not. A recognised name wins over what is installed: "KDE" gives Kde
  // even when just hay_gnome is true. For other names, such as "XFCE" or an empty one, the flags
  // decide, with GNOME first if both are set.
  const Caso casos[] = {
      {"KDE", true, false, Escritorio::Kde},
      {"kde", false, false, Escritorio::Kde},
      {"GNOME", false, true, Escritorio::Gnome},
      {"ubuntu:GNOME", false, false, Escritorio::Gnome},
      {"X-Cinnamon", false, false, Escritorio::Gnome},
      {"Budgie:GNOME", false, false, Escritorio::Gnome},
      {"Unity:Unity7:ubuntu", false, false, Escritorio::Gnome},
      {"XFCE", true, true, Escritorio::Gnome},
      {"XFCE", false, true, Escritorio::Kde},
      {"", false, true, Escritorio::Kde},
      {"LXQt", false, false, Escritorio::Ninguno},
      {"", false, false, Escritorio::Ninguno},
      {"GNOMEX:KDEX", false, false, Escritorio::Ninguno},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(elegir_escritorio(caso.actual, caso.hay_gnome, caso.hay_kde), caso.esperado)
        << caso.actual << ' ' << caso.hay_gnome << caso.hay_kde;
  }
}

}  // namespace
}  // namespace sendal
