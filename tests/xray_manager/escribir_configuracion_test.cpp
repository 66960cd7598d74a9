#include "xray_manager/escribir_configuracion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "apoyo/directorio_temporal.h"
#include "comun/error_sistema.h"
#include "config/configuracion.h"
#include "xray_manager/error_nucleo.h"

namespace sendal {
namespace {

using pruebas::DirectorioTemporal;
namespace fs = std::filesystem;

// A uid that owns nothing of ours; the tests that give it a directory need to run as root.
constexpr uid_t OTRO_USUARIO = 65534;

nlohmann::json documento() {
  const Nodo nodo(
      {.uuid = "b831381d-6324-4d53-ad4f-8cda48b30811", .host = "nodo.example", .port = 443, .transport = "tcp"});
  return construir_configuracion(nodo);
}

std::string leer(const fs::path& ruta) {
  std::ifstream archivo(ruta);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

unsigned modo(const fs::path& ruta) {
  struct stat datos {};
  EXPECT_EQ(::lstat(ruta.c_str(), &datos), 0) << ruta;
  return datos.st_mode & 07777;
}

std::string error_de(const std::expected<void, int>& resultado) {
  if (resultado) return "exito";
  return texto(ErrorNucleo{TipoErrorNucleo::EscribirConfiguracion, texto_error_sistema(resultado.error())});
}

TEST(EscribirConfiguracion, CreaLaCarpetaYElArchivoSoloParaElDuenoConElDocumentoExacto) {
  DirectorioTemporal temporal;
  const auto ruta = temporal / "a" / "b" / "config.json";
  ASSERT_EQ(error_de(escribir_configuracion(ruta, documento(), OrigenDatos::Usuario)), "exito");
  EXPECT_EQ(leer(ruta), serializar_configuracion(documento()));
  EXPECT_EQ(modo(ruta), 0600u);
  EXPECT_EQ(modo(temporal / "a"), 0700u);
  EXPECT_EQ(modo(temporal / "a" / "b"), 0700u);
  EXPECT_FALSE(fs::exists(temporal / "a" / "b" / "config.json.tmp"));
}

TEST(EscribirConfiguracion, UnTemporalQueYaEstabaSeEstrechaAntesDeEscribir) {
  DirectorioTemporal temporal;
  std::ofstream(temporal / "config.json.tmp") << "restos";
  fs::permissions(temporal / "config.json.tmp", fs::perms::all);
  ASSERT_EQ(error_de(escribir_configuracion(temporal / "config.json", documento(), OrigenDatos::Usuario)), "exito");
  EXPECT_EQ(modo(temporal / "config.json"), 0600u);
}

TEST(EscribirConfiguracion, LosFallosDanElTextoDelSistema) {
  DirectorioTemporal temporal;
  std::ofstream(temporal / "archivo") << "";
  fs::create_symlink(temporal / "robado", temporal / "config.json.tmp");
  struct Caso {
    fs::path ruta;
    const char* esperado;
  };
  const Caso casos[] = {
      {temporal / "archivo" / "config.json", "no se pudo escribir la configuracion: Not a directory (os error 20)"},
      {temporal / "config.json",
       "no se pudo escribir la configuracion: Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(error_de(escribir_configuracion(caso.ruta, documento(), OrigenDatos::Usuario)), caso.esperado);
  }
  EXPECT_FALSE(fs::exists(temporal / "robado")) << "the link is never followed";
}

TEST(EscribirConfiguracion, EnLaCarpetaTemporalSeRechazaUnaAjenaOUnEnlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  DirectorioTemporal temporal;
  const auto ajena = temporal / "ajena";
  fs::create_directory(ajena);
  ASSERT_EQ(::chown(ajena.c_str(), OTRO_USUARIO, OTRO_USUARIO), 0);
  fs::create_directory(temporal / "propia");
  fs::create_directory_symlink(temporal / "propia", temporal / "enlace");

  for (const auto& directorio : {ajena, temporal / "enlace"}) {
    EXPECT_EQ(error_de(escribir_configuracion(directorio / "config.json", documento(), OrigenDatos::Temporal)),
              "no se pudo escribir la configuracion: Operation not permitted (os error 1)")
        << directorio;
    EXPECT_FALSE(fs::exists(directorio / "config.json"));
  }
  EXPECT_EQ(error_de(escribir_configuracion(temporal / "propia" / "config.json", documento(), OrigenDatos::Temporal)),
            "exito");
  // The user's own data directory is the user's choice, wherever it points.
  EXPECT_EQ(error_de(escribir_configuracion(ajena / "config.json", documento(), OrigenDatos::Usuario)), "exito");
}

}  // namespace
}  // namespace sendal
