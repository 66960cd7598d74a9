/*
 * Checks where the data directory is placed and how it is created. The first tests feed
 * directorio_datos a made-up environment and home, and compare casa_del_usuario with /etc/passwd.
 * The rest work on real directories under a temporary root: creation and its modes, the refusal to
 * open one that others can write to, and a start whose directory cannot be made.
 */
#include "lib/directorio_datos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/directorio_temporal.h"
#include "apoyo/proxy_de_prueba.h"
#include "comun/directorio_privado.h"
#include "lib/preparar_aplicacion.h"

namespace sendal {
namespace {

namespace fs = std::filesystem;

// The map is moved into the closure, so the pointers it hands out stay valid while the returned
// function lives. An unset variable gives null and an empty one gives "", as getenv does.
LeerVariable entorno(std::map<std::string, std::string> valores) {
  return [valores = std::move(valores)](const char* nombre) -> const char* {
    const auto encontrado = valores.find(nombre);
    return encontrado == valores.end() ? nullptr : encontrado->second.c_str();
  };
}

TEST(DirectorioDatos, SigueLaReglaDeLasVariablesYDeLaBaseDeUsuarios) {
  struct Caso {
    std::map<std::string, std::string> variables;
    std::string casa;  // what the user database gives
    fs::path esperado;
  };
  // The first absolute path wins: XDG_DATA_HOME, then HOME, then the user database, the last two
  // with .local/share added. Without any of them the directory is called sendal, under TMPDIR or
  // /tmp. So a relative HOME with TMPDIR set still gives /home/bea, because the database is asked
  // before TMPDIR.
  const Caso casos[] = {
      {{{"XDG_DATA_HOME", "/x/datos"}, {"HOME", "/home/ana"}}, "/home/bea", "/x/datos/tech.orvane.sendal"},
      {{{"HOME", "/home/ana"}}, "/home/bea", "/home/ana/.local/share/tech.orvane.sendal"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ana"}}, "", "/home/ana/.local/share/tech.orvane.sendal"},
      {{{"XDG_DATA_HOME", "relativo"}, {"HOME", "/home/ana"}}, "", "/home/ana/.local/share/tech.orvane.sendal"},
      {{}, "/home/bea", "/home/bea/.local/share/tech.orvane.sendal"},
      {{{"HOME", "relativo"}, {"TMPDIR", "/var/tmp"}}, "/home/bea", "/home/bea/.local/share/tech.orvane.sendal"},
      {{{"HOME", ""}}, "/home/bea", "/home/bea/.local/share/tech.orvane.sendal"},
      {{{"TMPDIR", "/var/tmp"}}, "", "/var/tmp/sendal"},
      {{{"HOME", "relativo"}}, "relativa", "/tmp/sendal"},
      {{}, "", "/tmp/sendal"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(directorio_datos(entorno(caso.variables), [&caso] { return caso.casa; }), caso.esperado)
        << caso.esperado;
  }
}

TEST(DirectorioDatos, LaBaseDeUsuariosDaLaCasaQueFiguraEnPasswd) {
  // Read apart from the C library's lookup: the entry of our uid in /etc/passwd, the sixth field.
  std::ifstream passwd("/etc/passwd");
  std::string esperada;
  for (std::string linea; std::getline(passwd, linea);) {
    std::vector<std::string> campos;
    std::stringstream partes(linea);
    for (std::string campo; std::getline(partes, campo, ':');) campos.push_back(campo);
    // Field 2 is the uid and field 5 the home. Six fields are enough because getline yields no
    // last field when the shell is empty. The first matching home is kept.
    if (esperada.empty() && campos.size() >= 6 && campos[2] == std::to_string(::geteuid())) esperada = campos[5];
  }
  if (esperada.empty()) GTEST_SKIP() << "this user is not in /etc/passwd";
  EXPECT_EQ(casa_del_usuario(), esperada);
}

class DirectorioTemporal : public ::testing::Test {
 protected:
  prueba::DirectorioTemporal temporal_;
  // Initialised from temporal_, so it must be declared after it.
  const fs::path& raiz_ = temporal_.ruta();
};

// Keeps only the nine permission bits. If stat fails, the zeroed structure gives 0 and the failure
// is reported.
unsigned permisos(const fs::path& ruta) {
  struct stat datos {};
  EXPECT_EQ(::stat(ruta.c_str(), &datos), 0) << ruta;
  return datos.st_mode & 0777;
}

TEST_F(DirectorioTemporal, SeCreaConSusAntecesoresSoloParaElDueno) {
  const auto directorio = raiz_ / "a" / "b" / "tech.orvane.sendal";
  EXPECT_TRUE(crear_directorio_privado(directorio));
  EXPECT_EQ(permisos(directorio), 0700u);
  EXPECT_EQ(permisos(raiz_ / "a"), 0700u);
}

TEST_F(DirectorioTemporal, UnoPropioQueOtrosLeenSeCierraYUnoQueOtrosEscribenSeDejaComoEsta) {
  const auto legible = raiz_ / "legible";
  fs::create_directory(legible);
  // This is mode 0741: others may read or enter but not write, so the directory is kept and
  // tightened to 0700.
  fs::permissions(legible, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
  EXPECT_TRUE(crear_directorio_privado(legible));
  EXPECT_EQ(permisos(legible), 0700u);

  const auto abierto = raiz_ / "abierto";
  fs::create_directory(abierto);
  fs::permissions(abierto, fs::perms::all);
  EXPECT_TRUE(crear_directorio_privado(abierto));
  EXPECT_EQ(permisos(abierto), 0777u);
  // Creation accepted the directory and left its mode alone; it is opening it that refuses, with
  // EPERM.
  const auto rechazado = abrir_directorio_propio(abierto);
  ASSERT_FALSE(rechazado.has_value());
  EXPECT_EQ(rechazado.error(), EPERM);
}

TEST_F(DirectorioTemporal, SinPoderCrearloElArranqueSigueYLasRutasQuedanFijadas) {
  // A regular file already holds the name, so the directory cannot be created there. The state
  // must still be built, with its paths set, and the file left in place.
  std::ofstream(raiz_ / "tech.orvane.sendal") << "un archivo con el nombre del directorio";
  const auto preparado =
      preparar_aplicacion(raiz_ / "tech.orvane.sendal", "/opt/sendal/xray", std::make_unique<prueba::ProxyDePrueba>());
  ASSERT_TRUE(preparado.has_value());
  const auto& estado = *preparado;
  EXPECT_EQ(estado->ruta_config, raiz_ / "tech.orvane.sendal" / "config.json");
  EXPECT_EQ(estado->ruta_proxy_anterior, raiz_ / "tech.orvane.sendal" / "proxy_anterior.json");
  EXPECT_EQ(estado->ruta_nucleo, "/opt/sendal/xray");
  EXPECT_TRUE(fs::is_regular_file(raiz_ / "tech.orvane.sendal"));
  EXPECT_EQ(*estado->version_aceptada.bloquear(), 0u);
}

}  // namespace
}  // namespace sendal
