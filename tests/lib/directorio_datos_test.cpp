#include "lib/directorio_datos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "apoyo/directorio_temporal.h"
#include "lib/preparar_aplicacion.h"

namespace sendal {
namespace {

namespace fs = std::filesystem;

LeerVariable entorno(std::map<std::string, std::string> valores) {
  return [valores = std::move(valores)](const char* nombre) -> const char* {
    const auto encontrado = valores.find(nombre);
    return encontrado == valores.end() ? nullptr : encontrado->second.c_str();
  };
}

TEST(DirectorioDatos, SigueLaReglaDeLasVariables) {
  struct Caso {
    std::map<std::string, std::string> variables;
    DirectorioDatos esperado;
  };
  const Caso casos[] = {
      {{{"XDG_DATA_HOME", "/x/datos"}, {"HOME", "/home/ana"}}, {"/x/datos/tech.orvane.sendal", OrigenDatos::Usuario}},
      {{{"HOME", "/home/ana"}}, {"/home/ana/.local/share/tech.orvane.sendal", OrigenDatos::Usuario}},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ana"}}, {"/home/ana/.local/share/tech.orvane.sendal", OrigenDatos::Usuario}},
      {{{"XDG_DATA_HOME", "relativo"}, {"HOME", "/home/ana"}}, {"/home/ana/.local/share/tech.orvane.sendal", OrigenDatos::Usuario}},
      {{{"TMPDIR", "/var/tmp"}}, {"/var/tmp/sendal", OrigenDatos::Temporal}},
      {{{"HOME", "relativo"}}, {"/tmp/sendal", OrigenDatos::Temporal}},
      {{}, {"/tmp/sendal", OrigenDatos::Temporal}},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(directorio_datos(entorno(caso.variables)), caso.esperado) << caso.esperado.ruta;
  }
}

class DirectorioTemporal : public ::testing::Test {
 protected:
  pruebas::DirectorioTemporal temporal_;
  const fs::path& raiz_ = temporal_.ruta();
};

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

TEST_F(DirectorioTemporal, UnDirectorioPropioAbiertoSeCierra) {
  const auto directorio = raiz_ / "abierto";
  fs::create_directory(directorio);
  fs::permissions(directorio, fs::perms::all);
  EXPECT_TRUE(crear_directorio_privado(directorio));
  EXPECT_EQ(permisos(directorio), 0700u);
}

TEST_F(DirectorioTemporal, SinPoderCrearloElArranqueSigueYLasRutasQuedanFijadas) {
  std::ofstream(raiz_ / "tech.orvane.sendal") << "un archivo con el nombre del directorio";
  const auto estado = preparar_aplicacion(entorno({{"XDG_DATA_HOME", raiz_.string()}}), "/opt/sendal/xray");
  ASSERT_NE(estado, nullptr);
  EXPECT_EQ(estado->ruta_config, raiz_ / "tech.orvane.sendal" / "config.json");
  EXPECT_EQ(estado->ruta_proxy_anterior, raiz_ / "tech.orvane.sendal" / "proxy_anterior.json");
  EXPECT_EQ(estado->ruta_nucleo, "/opt/sendal/xray");
  EXPECT_TRUE(fs::is_regular_file(raiz_ / "tech.orvane.sendal"));
  EXPECT_EQ(*estado->version_aceptada.bloquear(), 0u);
}

}  // namespace
}  // namespace sendal
