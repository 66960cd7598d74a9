/*
 * Checks that escribir_configuracion leaves config.json complete and readable only by its owner,
 * or else returns the system's error number. The write passes through config.json.tmp in the same
 * folder, so the tests put leftovers and links at that name. Missing folders are created closed to
 * others, while an existing folder is accepted only if it is a real directory, ours, and closed to
 * group and others. The tests work inside a temporary directory, and error_de turns results into
 * the text they compare.
 */
#include "xray_manager/escribir_configuracion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "apoyo/directorio_temporal.h"
#include "comun/error_sistema.h"
#include "config/configuracion.h"
#include "xray_manager/error_nucleo.h"

namespace sendal {
namespace {

using prueba::DirectorioTemporal;
namespace fs = std::filesystem;

// A uid that owns nothing of ours; giving it a directory needs root.
constexpr uid_t OTRO_USUARIO = 65534;

// Built afresh on each call, so comparing the file with a second documento() relies on the same
// node giving the same document.
nlohmann::json documento() {
  const Nodo nodo(
      {.uuid = "b831381d-6324-4d53-ad4f-8cda48b30811", .host = "nodo.example", .port = 443, .transport = "tcp"});
  return construir_configuracion(nodo);
}

std::string leer(const fs::path& ruta) {
  std::ifstream archivo(ruta);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

// lstat does not follow links, so for a symbolic link this is the mode of the link itself. The
// mask keeps the set-id and sticky bits along with the nine permission bits.
unsigned modo(const fs::path& ruta) {
  struct stat datos {};
  EXPECT_EQ(::lstat(ruta.c_str(), &datos), 0) << ruta;
  return datos.st_mode & 07777;
}

// Folds success and failure into one string, so a mismatch prints the actual system message
// instead of a bare number.
std::string error_de(const std::expected<void, int>& resultado) {
  if (resultado) return "exito";
  return texto(ErrorNucleo{TipoErrorNucleo::EscribirConfiguracion, texto_error_sistema(resultado.error())});
}

// Two folder levels are missing, so both must be created and both must end up as 0700. The
// temporary name must be gone afterwards.
TEST(EscribirConfiguracion, CreaLaCarpetaYElArchivoSoloParaElDuenoConElDocumentoExacto) {
  DirectorioTemporal temporal;
  const auto ruta = temporal / "a" / "b" / "config.json";
  ASSERT_EQ(error_de(escribir_configuracion(ruta, documento())), "exito");
  EXPECT_EQ(leer(ruta), serializar_configuracion(documento()));
  EXPECT_EQ(modo(ruta), 0600u);
  EXPECT_EQ(modo(temporal / "a"), 0700u);
  EXPECT_EQ(modo(temporal / "a" / "b"), 0700u);
  EXPECT_FALSE(fs::exists(temporal / "a" / "b" / "config.json.tmp"));
}

// Opening an existing file does not change its mode, so a leftover temporary open to everyone
// would pass its permissions on to config.json unless they were narrowed explicitly.
TEST(EscribirConfiguracion, UnTemporalQueYaEstabaSeEstrechaAntesDeEscribir) {
  DirectorioTemporal temporal;
  std::ofstream(temporal / "config.json.tmp") << "restos";
  fs::permissions(temporal / "config.json.tmp", fs::perms::all);
  ASSERT_EQ(error_de(escribir_configuracion(temporal / "config.json", documento())), "exito");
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
  // A regular file in the folder's place gives 17, while one higher up the path gives 20 because
  // nothing can be created beneath it. In the last case the temporary name is a link, and opening
  // it is refused with 40.
  const Caso casos[] = {
      {temporal / "archivo" / "config.json", "no se pudo escribir la configuracion: File exists (os error 17)"},
      {temporal / "archivo" / "mas" / "config.json",
       "no se pudo escribir la configuracion: Not a directory (os error 20)"},
      {temporal / "config.json",
       "no se pudo escribir la configuracion: Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(error_de(escribir_configuracion(caso.ruta, documento())), caso.esperado);
  }
  EXPECT_FALSE(fs::exists(temporal / "robado")) << "the link is never followed";
}

TEST(EscribirConfiguracion, UnaCarpetaQueNoEsSoloNuestraSeRechazaYSeQuedaComoEstaba) {
  DirectorioTemporal temporal;
  // The permissions are set in a separate step because the umask may take bits away from a newly
  // created directory.
  const auto carpeta = [&temporal](const char* nombre, fs::perms permisos) {
    fs::create_directory(temporal / nombre);
    fs::permissions(temporal / nombre, permisos);
    return temporal / nombre;
  };
  std::vector<fs::path> rechazadas = {carpeta("abierta a todos", fs::perms::all),
                                      carpeta("abierta al grupo", fs::perms::owner_all | fs::perms::group_all)};
  // The link points to a folder that would be accepted by itself, so its rejection is due to the
  // link alone; the last line of the test writes to that same folder directly and succeeds.
  fs::create_directory_symlink(carpeta("propia", fs::perms::owner_all), temporal / "enlace");
  rechazadas.push_back(temporal / "enlace");
  // Only root can give a folder away, so this case is added just when the tests run as root.
  if (::geteuid() == 0) {
    rechazadas.push_back(carpeta("de otro usuario", fs::perms::owner_all));
    ASSERT_EQ(::chown(rechazadas.back().c_str(), OTRO_USUARIO, OTRO_USUARIO), 0);
  }

  for (const auto& directorio : rechazadas) {
    // A rejected folder must not be repaired on the way: its mode is compared before and after,
    // and nothing may be left inside.
    const auto antes = modo(directorio);
    EXPECT_EQ(error_de(escribir_configuracion(directorio / "config.json", documento())),
              "no se pudo escribir la configuracion: Operation not permitted (os error 1)")
        << directorio;
    EXPECT_TRUE(fs::is_empty(directorio)) << directorio;
    EXPECT_EQ(modo(directorio), antes) << directorio;
  }
  EXPECT_EQ(error_de(escribir_configuracion(temporal / "propia" / "config.json", documento())), "exito");
}

}  // namespace
}  // namespace sendal
