#include "proteccion/proxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "apoyo/directorio_temporal.h"
#include "apoyo/proxy_de_prueba.h"
#include "proteccion/proxy_rechazo.h"

namespace sendal {
namespace {

using prueba::DirectorioTemporal;
using prueba::ProxyDePrueba;
namespace fs = std::filesystem;

const std::string RECHAZO_LINUX =
    "no se puede leer la configuracion de red: el proxy del sistema aun no esta implementado en esta plataforma";
const std::string AVISO = "se restauro el proxy que quedo puesto de la sesion anterior\n";
const EstadoProxy GUARDADO{true, "10.0.0.1:3128", "localhost"};
const std::string VALIDO = R"({"activo":true,"servidor":"10.0.0.1:3128","excepciones":"localhost"})";

class Proxy : public ::testing::Test {
 protected:
  void guardar(const std::string& contenido) { std::ofstream(ruta_, std::ios::binary) << contenido; }

  DirectorioTemporal directorio_;
  fs::path ruta_ = directorio_ / "proxy_anterior.json";
  ProxyDePrueba backend_;
};

struct CasoArchivo {
  const char* nombre;
  std::optional<std::string> contenido;  // nothing: no file
  std::optional<EstadoProxy> leido;      // the record the file holds, if any
};

// A row with contenido but no leido is readable text that holds no valid record. Start-up and
// restore share the table but treat such rows differently: start-up leaves the backend alone,
// restore calls it with nullopt.
const CasoArchivo CASOS_ARCHIVO[] = {
    {"valido", VALIDO, GUARDADO},
    {"con claves de mas", R"({"x":1,"activo":true,"servidor":"10.0.0.1:3128","excepciones":"localhost","y":"z"})",
     GUARDADO},
    {"sin activo", R"({"servidor":"10.0.0.1:3128","excepciones":"localhost"})", std::nullopt},
    {"activo como texto", R"({"activo":"true","servidor":"10.0.0.1:3128","excepciones":"localhost"})", std::nullopt},
    {"seguido de otro valor", VALIDO + " {}", std::nullopt},
    {"ausente", std::nullopt, std::nullopt},
};

TEST_F(Proxy, AlArrancarSoloUnRegistroLlegaAlBackendYSoloEntoncesSeAvisa) {
  for (const auto& caso : CASOS_ARCHIVO) {
    SCOPED_TRACE(caso.nombre);
    backend_.restauraciones.clear();
    // The "ausente" row writes nothing and relies on the row before it having had its file
    // deleted.
    if (caso.contenido) guardar(*caso.contenido);
    std::ostringstream avisos;

    restaurar_al_arrancar(backend_, ruta_, avisos);

    EXPECT_FALSE(fs::exists(ruta_));
    if (caso.leido) {
      EXPECT_EQ(backend_.restauraciones, std::vector<std::optional<EstadoProxy>>{caso.leido});
      EXPECT_EQ(avisos.str(), AVISO);
    } else {
      EXPECT_TRUE(backend_.restauraciones.empty());
      EXPECT_EQ(avisos.str(), "");
    }
  }
}

TEST_F(Proxy, AlArrancarEnLinuxElBackendFallaEnSilencioYElAvisoSaleIgual) {
  guardar(VALIDO);
  std::ostringstream avisos;
  ProxyRechazo linux{std::string(SIN_PROXY_DEL_SISTEMA)};
  // The backend's refusal does not show in avisos and does not keep the record on disk.
  restaurar_al_arrancar(linux, ruta_, avisos);
  EXPECT_FALSE(fs::exists(ruta_));
  EXPECT_EQ(avisos.str(), AVISO);
}

TEST_F(Proxy, LoQueNoSeLeeComoTextoSeQuedaAlArrancarYSeBorraAlDesconectar) {
  const std::pair<const char*, std::function<void()>> casos[] = {
      {"no es UTF-8", [this] { guardar("{\"activo\":true,\"servidor\":\"\xff\",\"excepciones\":\"\"}"); }},
      {"mas de 4 MiB", [this] { guardar(VALIDO + std::string(4 * 1024 * 1024, ' ')); }},
      {"un directorio", [this] { fs::create_directory(ruta_); }},
      {"una FIFO", [this] { ASSERT_EQ(::mkfifo(ruta_.c_str(), 0600), 0); }},
      {"un enlace a /dev/zero", [this] { fs::create_symlink("/dev/zero", ruta_); }},
      {"un enlace a un registro", [this] {
         std::ofstream(directorio_ / "otro.json") << VALIDO;
         fs::create_symlink(directorio_ / "otro.json", ruta_);
       }},
  };
  for (const auto& [nombre, preparar] : casos) {
    SCOPED_TRACE(nombre);
    backend_.restauraciones.clear();
    preparar();
    std::ostringstream avisos;

    restaurar_al_arrancar(backend_, ruta_, avisos);
    EXPECT_TRUE(fs::exists(fs::symlink_status(ruta_)));
    EXPECT_TRUE(backend_.restauraciones.empty());
    EXPECT_EQ(avisos.str(), "");

    // The disconnect path consumes it: the backend hears "no record" and the file goes.
    EXPECT_TRUE(restaurar_proxy(backend_, ruta_).has_value());
    EXPECT_EQ(backend_.restauraciones, std::vector<std::optional<EstadoProxy>>{std::nullopt});
    EXPECT_FALSE(fs::exists(fs::symlink_status(ruta_)));
  }
}

// A record the backend failed to put back is the user's only copy of their settings: it stays for the
// next disconnect or start. What is not a record goes, as after a restore that worked.
TEST_F(Proxy, RestaurarLlamaSiempreAlBackendYSoloUnRegistroQueFalloSeQueda) {
  for (const bool falla : {false, true}) {
    backend_.respuesta_restaurar = falla ? std::expected<void, ErrorProxy>(std::unexpected(ErrorProxy{
                                               TipoErrorProxy::ConfiguracionRed, "sin red"}))
                                         : std::expected<void, ErrorProxy>();
    for (const auto& caso : CASOS_ARCHIVO) {
      SCOPED_TRACE(std::string(caso.nombre) + (falla ? ", falla" : ", funciona"));
      backend_.restauraciones.clear();
      fs::remove(ruta_);
      if (caso.contenido) guardar(*caso.contenido);

      const auto resultado = restaurar_proxy(backend_, ruta_);

      EXPECT_EQ(resultado.has_value(), !falla);
      if (falla) {
        EXPECT_EQ(texto(resultado.error()), "no se puede leer la configuracion de red: sin red");
      }
      EXPECT_EQ(backend_.restauraciones, std::vector<std::optional<EstadoProxy>>{caso.leido});
      EXPECT_EQ(fs::exists(ruta_), falla && caso.leido.has_value());
    }
  }
}

TEST_F(Proxy, AlArrancarUnaRestauracionQueFallaGuardaElRegistroYLoDice) {
  guardar(VALIDO);
  backend_.respuesta_restaurar = std::unexpected(ErrorProxy{TipoErrorProxy::ConfiguracionRed, "sin dconf"});
  std::ostringstream avisos;
  restaurar_al_arrancar(backend_, ruta_, avisos);
  EXPECT_EQ(avisos.str(),
            "no se pudo restaurar el proxy que quedo puesto de la sesion anterior: no se puede leer la configuracion "
            "de red: sin dconf\n");
  EXPECT_TRUE(fs::exists(ruta_));

  backend_.respuesta_restaurar = {};
  avisos.str("");
  restaurar_al_arrancar(backend_, ruta_, avisos);
  EXPECT_EQ(avisos.str(), AVISO);
  EXPECT_FALSE(fs::exists(ruta_));
  EXPECT_EQ(backend_.restauraciones, (std::vector<std::optional<EstadoProxy>>{GUARDADO, GUARDADO}));
}

TEST_F(Proxy, EnLinuxRestaurarYActivarFallanConElMismoTextoSinCrearNada) {
  guardar(VALIDO);
  ProxyRechazo linux{std::string(SIN_PROXY_DEL_SISTEMA)};
  const auto restaurado = restaurar_proxy(linux, ruta_);
  ASSERT_FALSE(restaurado.has_value());
  EXPECT_EQ(texto(restaurado.error()), RECHAZO_LINUX);
  EXPECT_FALSE(fs::exists(ruta_));

  const auto activado = activar_proxy(linux, ruta_);
  ASSERT_FALSE(activado.has_value());
  EXPECT_EQ(texto(activado.error()), RECHAZO_LINUX);
  // A refused activation must leave no file behind, since the next start would take it for a
  // record to restore.
  EXPECT_FALSE(fs::exists(ruta_));
}

TEST_F(Proxy, ActivarGuardaLoQueEstabaEnVigorSoloParaElDuenoYApuntaALosPuertosLocales) {
  backend_.en_vigor = GUARDADO;
  ASSERT_TRUE(activar_proxy(backend_, ruta_).has_value());

  std::ifstream archivo(ruta_);
  const std::string escrito{std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
  EXPECT_EQ(leer_estado_proxy(escrito), GUARDADO);
  struct stat datos {};
  ASSERT_EQ(::stat(ruta_.c_str(), &datos), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so the mode must be exactly
  // 0600.
  EXPECT_EQ(datos.st_mode & 07777, 0600u);
  EXPECT_EQ(backend_.puertos_apuntados, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{10808, 10809}}));
}

TEST_F(Proxy, ActivarSinPoderGuardarNoTocaElProxy) {
  // The parent directory does not exist, so saving fails. Saving comes before pointing, and a
  // proxy whose earlier state could not be kept is not replaced.
  const auto resultado = activar_proxy(backend_, directorio_ / "no_existe" / "proxy_anterior.json");
  ASSERT_FALSE(resultado.has_value());
  EXPECT_EQ(texto(resultado.error()), "no se pudo guardar el estado anterior: No such file or directory (os error 2)");
  EXPECT_TRUE(backend_.puertos_apuntados.empty());
}

// An exception list of thousands of hosts is saved and comes back whole; one beyond what the reader
// takes is refused before anything is changed, rather than saved and then lost.
TEST_F(Proxy, ElLimiteDelRegistroEsElMismoAlGuardarYAlLeer) {
  std::string lista = "[";
  for (int i = 0; i < 5000; ++i) lista += "'equipo-" + std::to_string(i) + ".intranet.example', ";
  const EstadoProxy largo{true, "gnome;mode='manual'", lista + "'fin']"};
  ASSERT_GT(largo.excepciones.size(), 64u * 1024);
  backend_.en_vigor = largo;
  ASSERT_TRUE(activar_proxy(backend_, ruta_).has_value());
  ASSERT_TRUE(restaurar_proxy(backend_, ruta_).has_value());
  EXPECT_EQ(backend_.restauraciones, std::vector<std::optional<EstadoProxy>>{largo});

  backend_.en_vigor = EstadoProxy{true, "gnome;mode='manual'", std::string(4 * 1024 * 1024, 'x')};
  backend_.puertos_apuntados.clear();
  const auto demasiado = activar_proxy(backend_, ruta_);
  ASSERT_FALSE(demasiado.has_value());
  EXPECT_EQ(texto(demasiado.error()), "no se pudo guardar el estado anterior: File too large (os error 27)");
  EXPECT_TRUE(backend_.puertos_apuntados.empty());
  EXPECT_FALSE(fs::exists(ruta_));
}

// A record is kept over a new reading only while the settings point at our listeners; otherwise what is
// in force now is the user's, and the old record is stale.
TEST_F(Proxy, ActivarConservaElRegistroSoloMientrasElProxyApuntaANosotros) {
  const EstadoProxy ahora{true, "gnome;mode='auto'", ""};
  struct Caso {
    bool apuntado;
    EstadoProxy guardado;
  };
  for (const Caso& caso : {Caso{true, GUARDADO}, Caso{false, ahora}}) {
    SCOPED_TRACE(caso.apuntado);
    guardar(VALIDO);
    backend_.apuntado = caso.apuntado;
    backend_.en_vigor = ahora;
    ASSERT_TRUE(activar_proxy(backend_, ruta_).has_value());
    std::ifstream archivo(ruta_);
    EXPECT_EQ(leer_estado_proxy(std::string(std::istreambuf_iterator<char>(archivo), {})), caso.guardado);
  }
}

TEST_F(Proxy, AlLiberarSoloSeRestauraSiElArchivoExiste) {
  // With no file the backend is not called, unlike restaurar_proxy, which calls it with nullopt
  // even then.
  restaurar_al_liberar(backend_, ruta_);
  EXPECT_TRUE(backend_.restauraciones.empty());

  // The file's existence is what counts, not its content: the backend is called with nullopt, and
  // its error does not stop the deletion.
  guardar("no es un registro");
  backend_.respuesta_restaurar = std::unexpected(ErrorProxy{TipoErrorProxy::ConfiguracionRed, "ignorado"});
  restaurar_al_liberar(backend_, ruta_);
  EXPECT_EQ(backend_.restauraciones, std::vector<std::optional<EstadoProxy>>{std::nullopt});
  EXPECT_FALSE(fs::exists(ruta_));
}

}  // namespace
}  // namespace sendal
