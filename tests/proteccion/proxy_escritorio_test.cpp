// The memory backend is GIO's API for tests and backends, behind this definition.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "apoyo/directorio_temporal.h"
#include "proteccion/ajustes_escritorio.h"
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

// Both desktops' tests expect this same text for a record whose prefix or form is not their own.
const std::string ERROR_AJENO = "no se puede leer la configuracion de red: el proxy guardado no es un registro de este escritorio";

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

TEST_F(Gnome, LeerApuntarYRestaurarDejaCadaAjusteComoEstaba) {
  struct Caso {
    const char* nombre;
    ValoresGnome antes;
    EstadoProxy leido;
  };
  // In the expected records, servidor holds "gnome" and then the set keys as key=value pairs, with
  // mode last. Since ";" separates the pairs and "%" starts an escape, they appear inside values
  // as %3B and %25. ignore-hosts goes to excepciones instead. activo is true for 'manual' and
  // 'auto', false for 'none' or an unset mode. The manual case also sets ftp.host and
  // http.use-authentication, which must not enter the record.
  const Caso casos[] = {
      {"nada puesto", {}, {false, "gnome", ""}},
      {"manual",
       {{"mode", "'manual'"}, {"http.host", "'Proxy.Example'"}, {"http.port", "3128"}, {"socks.host", "'10.0.0.9'"},
        {"socks.port", "1080"}, {"ignore-hosts", "['intranet', '*.local']"}, {"ftp.host", "'ftp.example'"},
        {"http.use-authentication", "true"}},
       {true, "gnome;http.host='Proxy.Example';http.port=3128;socks.host='10.0.0.9';socks.port=1080;mode='manual'",
        "['intranet', '*.local']"}},
      {"automatico con URL",
       {{"mode", "'auto'"}, {"autoconfig-url", "'http://wpad.example/proxy.pac?a=1;b=2'"}},
       {true, "gnome;autoconfig-url='http://wpad.example/proxy.pac?a=1%3Bb=2';mode='auto'", ""}},
      {"apagado con direcciones",
       {{"mode", "'none'"}, {"https.host", "'ñandú.example'"}, {"https.port", "0"}, {"ignore-hosts", "@as []"}},
       {false, "gnome;https.host='ñandú.example';https.port=0;mode='none'", "[]"}},
      {"valores raros", {{"http.host", "\"it's;%\""}, {"http.port", "65535"}},
       {false, "gnome;http.host=\"it's%3B%25\";http.port=65535", ""}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // poner changes just the keys it is given, so each key is reset first to keep one case's
    // values out of the next.
    for (const auto& nombre : CLAVES_GNOME) poner({{nombre, std::nullopt}});
    poner(caso.antes);
    const auto antes = leer();

    const auto leido = proxy_->leer();
    ASSERT_TRUE(leido.has_value()) << texto(leido.error());
    EXPECT_EQ(*leido, caso.leido);

    // The first port is for SOCKS and the second for HTTP: 10808 ends up in socks.port, 10809 in
    // both http.port and https.port.
    ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
    auto esperado = antes;
    for (const auto& [nombre, valor] : std::initializer_list<std::pair<std::string, std::string>>{
             {"mode", "'manual'"}, {"http.host", "'127.0.0.1'"}, {"http.port", "10809"}, {"https.host", "'127.0.0.1'"},
             {"https.port", "10809"}, {"socks.host", "'127.0.0.1'"}, {"socks.port", "10808"}}) {
      esperado[nombre] = valor;
    }
    EXPECT_EQ(leer(), esperado) << "only the listeners and the mode change";

    ASSERT_TRUE(proxy_->restaurar(*leido).has_value());
    // A key that was unset before must be unset again, not written with its default, because leer
    // reports the two differently.
    EXPECT_EQ(leer(), antes);
  }
}

TEST_F(Gnome, SinRegistroSoloSeApagaLoQueApuntaANuestrosPuertos) {
  ASSERT_TRUE(proxy_->apuntar_a_locales(10808, 10809).has_value());
  ASSERT_TRUE(proxy_->restaurar(std::nullopt).has_value());
  EXPECT_EQ(leer()["mode"], "'none'");

  // The hosts and the other ports still hold the local values here. One differing port, 8080
  // instead of 10809, is enough for the settings to count as someone else's and be left alone.
  poner({{"mode", "'manual'"}, {"http.port", "8080"}});
  const auto antes = leer();
  ASSERT_TRUE(proxy_->restaurar(std::nullopt).has_value());
  EXPECT_EQ(leer(), antes);
}

TEST_F(Gnome, UnRegistroDeOtroEscritorioNoSeAplica) {
  poner({{"mode", "'manual'"}, {"http.host", "'a'"}});
  const auto antes = leer();
  // One record carries another desktop's prefix, one has no prefix, and the last has the right
  // prefix but an escape that is not hexadecimal.
  for (const char* servidor : {"kde;ProxyType=1", "10.0.0.1:3128", "gnome;mode=%XX"}) {
    const auto restaurado = proxy_->restaurar(EstadoProxy{true, servidor, ""});
    ASSERT_FALSE(restaurado.has_value()) << servidor;
    EXPECT_EQ(texto(restaurado.error()), ERROR_AJENO);
  }
  // Prefix and key are right this time, but the value does not parse as a port number. The test
  // asks for a failure without fixing its text.
  const auto mal_valor = proxy_->restaurar(EstadoProxy{true, "gnome;http.port='texto'", ""});
  ASSERT_FALSE(mal_valor.has_value());
  EXPECT_EQ(leer(), antes) << "a record that cannot be applied changes nothing";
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

TEST_F(Kde, LeerApuntarYRestaurarDejaElArchivoComoEstaba) {
  struct Caso {
    const char* nombre;
    std::optional<std::string> archivo;
    EstadoProxy leido;
  };
  // As with GNOME, servidor holds the desktop's name and the entries found, ProxyType last and ";"
  // escaped, while NoProxyFor goes to excepciones. ProxyType 1 and 2 give activo true; 0 or a
  // missing file gives false. AuthMode and the other groups stay out of the record but must
  // survive the rewriting.
  const Caso casos[] = {
      {"sin archivo", std::nullopt, {false, "kde", ""}},
      {"manual con otros grupos",
       "[$Version]\nupdate_info=kio.upd:x\n\n[Proxy Settings]\nAuthMode=0\nNoProxyFor=localhost,.intranet\n"
       "ProxyType=1\nhttpProxy=http://Proxy.Example 3128\nsocksProxy=socks://10.0.0.9 1080\n\n[Cache]\nX=1\n",
       {true, "kde;httpProxy=http://Proxy.Example 3128;socksProxy=socks://10.0.0.9 1080;ProxyType=1",
        "localhost,.intranet"}},
      {"automatico", "[Proxy Settings]\nProxy Config Script=http://wpad/p.pac;x\nProxyType=2\n",
       {true, "kde;Proxy Config Script=http://wpad/p.pac%3Bx;ProxyType=2", ""}},
      {"apagado", "[Proxy Settings]\nProxyType=0\nhttpsProxy=https://ñ 1\n",
       {false, "kde;httpsProxy=https://ñ 1;ProxyType=0", ""}},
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
    for (const char* linea : {"\nhttpProxy=http://127.0.0.1 10809\n", "\nhttpsProxy=http://127.0.0.1 10809\n",
                              "\nsocksProxy=socks://127.0.0.1 10808\n", "\nProxyType=1\n"}) {
      // Newlines on both sides make the search match whole lines, so ProxyType=1 cannot match the
      // start of ProxyType=10. The one put before apuntado lets the file's first line match too.
      EXPECT_NE(("\n" + apuntado).find(linea), std::string::npos) << linea << " in\n" << apuntado;
    }
    // One call sends one notice, however many entries it sets; the restore below sends the second.
    EXPECT_EQ(avisos_, 1);

    ASSERT_TRUE(proxy_->restaurar(*leido).has_value());
    EXPECT_EQ(avisos_, 2);
    if (caso.archivo) {
      // In the manual case, httpsProxy was added by pointing and has to disappear again, with the
      // other groups and the order of lines intact.
      EXPECT_EQ(leer(), *caso.archivo);
    } else {
      EXPECT_EQ(leer(), "[Proxy Settings]\n") << "the group it had to create stays, empty";
    }
  }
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

TEST_F(Kde, UnArchivoBloqueadoOUnRegistroAjenoNoCambianNada) {
  // [$i] is KDE's mark for an immutable entry. One locked entry makes the whole call fail, and the
  // proxy entries that are not locked must not be written either.
  const std::string bloqueado = "[Proxy Settings]\nProxyType[$i]=0\n";
  escribir(bloqueado);
  const auto apuntado = proxy_->apuntar_a_locales(10808, 10809);
  ASSERT_FALSE(apuntado.has_value());
  EXPECT_EQ(texto(apuntado.error()),
            "no se puede leer la configuracion de red: la entrada ProxyType de kioslaverc esta bloqueada o lleva opciones");
  EXPECT_EQ(leer(), bloqueado);

  escribir("[Proxy Settings]\nProxyType=1\n");
  const auto ajeno = proxy_->restaurar(EstadoProxy{true, "gnome;mode='none'", ""});
  ASSERT_FALSE(ajeno.has_value());
  EXPECT_EQ(texto(ajeno.error()), ERROR_AJENO);
  EXPECT_EQ(avisos_, 0);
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
