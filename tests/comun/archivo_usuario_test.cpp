/*
 * Checks how a user's settings file is written, read and deleted, on real files in a temporary
 * directory. The fixture lays out a configuration directory and a dotfiles directory side by side,
 * so that the settings path can be a plain file or a link from one into the other. Two tests run
 * tables of cases, each of which rebuilds both directories, prepares its own shape and then makes
 * the same call. Results are compared as a value or an errno, and the files are then inspected
 * directly, apart from the functions under test.
 */
#include "comun/archivo_usuario.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "apoyo/directorio_temporal.h"

// The user's settings files in the shapes users keep them: links from a dotfile manager, a directory the
// group may write, modes of their own, a file made read-only on purpose.
namespace sendal {
namespace {

using prueba::DirectorioTemporal;
namespace fs = std::filesystem;

std::string leer(const fs::path& ruta) {
  std::ifstream archivo(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the text is on file before a caller
// changes the mode or reads it. New files get a mode that depends on the umask, which is why the
// cases set theirs explicitly.
void escribir(const fs::path& ruta, const std::string& texto) { std::ofstream(ruta, std::ios::binary) << texto; }

// lstat does not follow a link, so callers pass the final target to learn its mode. The mask drops
// the file type: 0100644 becomes 0644. EXPECT is used because ASSERT cannot leave a function that
// returns a value; after a failure the result is 0.
unsigned modo(const fs::path& ruta) {
  struct stat datos {};
  EXPECT_EQ(::lstat(ruta.c_str(), &datos), 0) << ruta;
  return datos.st_mode & 07777;
}

class ArchivoUsuario : public ::testing::Test {
 protected:
  // Also called by hand from the table loops, after they have removed both directories.
  void SetUp() override {
    fs::create_directory(configuracion_);
    fs::create_directory(dotfiles_);
  }

  // Declared first because the paths below are built from it, and destroyed last.
  DirectorioTemporal raiz_;
  fs::path configuracion_ = raiz_ / "config";
  fs::path dotfiles_ = raiz_ / "dotfiles";
  fs::path ruta_ = configuracion_ / "kioslaverc";
};

TEST_F(ArchivoUsuario, SeEscribeElDestinoConSuModoYSinDejarTemporales) {
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    fs::path destino;  // where the text must land
    unsigned modo_destino;
  };
  const Caso casos[] = {
      {"nuevo", [] {}, ruta_, 0600},
      {"0644", [&] { escribir(ruta_, "viejo"); fs::permissions(ruta_, fs::perms(0644)); }, ruta_, 0644},
      {"0640 en un directorio 0775",
       [&] {
         escribir(ruta_, "viejo");
         fs::permissions(ruta_, fs::perms(0640));
         fs::permissions(configuracion_, fs::perms(0775));
       },
       ruta_, 0640},
      {"enlace a un archivo de otro directorio",
       [&] {
         escribir(dotfiles_ / "kioslaverc", "viejo");
         fs::permissions(dotfiles_ / "kioslaverc", fs::perms(0664));
         // A relative target is resolved from the link's own directory:
         // config/../dotfiles/kioslaverc. Resolving it from the working directory would miss the
         // file.
         fs::create_symlink("../dotfiles/kioslaverc", ruta_);
       },
       dotfiles_ / "kioslaverc", 0664},
      {"enlace a un enlace",
       [&] {
         escribir(dotfiles_ / "real", "viejo");
         fs::permissions(dotfiles_ / "real", fs::perms(0644));
         fs::create_symlink(dotfiles_ / "real", dotfiles_ / "intermedio");
         fs::create_symlink(dotfiles_ / "intermedio", ruta_);
       },
       dotfiles_ / "real", 0644},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    fs::remove_all(configuracion_);
    fs::remove_all(dotfiles_);
    SetUp();
    caso.preparar();
    // Noted before the write, since replacing the link by a regular file would otherwise go
    // unseen: the text read through the path would be the same.
    const bool enlace = fs::is_symlink(ruta_);

    ASSERT_EQ(escribir_archivo_usuario(ruta_, "[Proxy Settings]\r\nProxyType=1\r\n"), (std::expected<void, int>()));

    EXPECT_EQ(leer(caso.destino), "[Proxy Settings]\r\nProxyType=1\r\n");
    EXPECT_EQ(modo(caso.destino), caso.modo_destino);
    EXPECT_EQ(fs::is_symlink(ruta_), enlace) << "a link stays a link";
    EXPECT_EQ(leer_archivo_usuario(ruta_, 1024), "[Proxy Settings]\r\nProxyType=1\r\n");
    // Both directories are searched, because a temporary may be made beside the link or beside the
    // file it leads to.
    for (const auto& directorio : {configuracion_, dotfiles_}) {
      for (const auto& entrada : fs::directory_iterator(directorio)) {
        EXPECT_FALSE(entrada.path().string().ends_with(".tmp")) << entrada.path();
      }
    }
  }
}

TEST_F(ArchivoUsuario, SeRechazaLoQueNoEsDelUsuarioParaCambiar) {
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    int error;
  };
  const Caso casos[] = {
      {"de solo lectura", [&] { escribir(ruta_, "viejo"); fs::permissions(ruta_, fs::perms(0444)); }, EACCES},
      {"enlace a uno de solo lectura",
       [&] {
         escribir(dotfiles_ / "kioslaverc", "viejo");
         fs::permissions(dotfiles_ / "kioslaverc", fs::perms(0400));
         fs::create_symlink(dotfiles_ / "kioslaverc", ruta_);
       },
       EACCES},
      {"un directorio que otros pueden escribir",
       [&] {
         escribir(ruta_, "viejo");
         // The file itself is as acceptable as in the 0775 case of the test above; only the write
         // bit for others, 0002, turns success into EPERM.
         fs::permissions(configuracion_, fs::perms(0777));
       },
       EPERM},
      {"un directorio en su lugar", [&] { fs::create_directory(ruta_); }, EINVAL},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // The directory exists on every turn, from the fixture or from the turn before;
    // fs::permissions would throw on a missing one.
    fs::permissions(configuracion_, fs::perms(0700));
    fs::remove_all(configuracion_);
    fs::remove_all(dotfiles_);
    SetUp();
    caso.preparar();

    EXPECT_EQ(escribir_archivo_usuario(ruta_, "nuevo"), std::unexpected(caso.error));
    // The last case has a directory at this path, so there is no text to compare. In the others
    // the old text must survive the refusal, also when read through the link.
    if (!fs::is_directory(ruta_)) {
      EXPECT_EQ(leer(ruta_), "viejo");
    }
    EXPECT_FALSE(fs::exists(configuracion_ / "kioslaverc.tmp"));
    EXPECT_FALSE(fs::exists(dotfiles_ / "kioslaverc.tmp"));
  }
  fs::permissions(configuracion_, fs::perms(0700));
}

TEST_F(ArchivoUsuario, LeerSigueEnlacesYNoEsperaAUnaFifo) {
  EXPECT_EQ(leer_archivo_usuario(ruta_, 1024), std::unexpected(ENOENT));
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(::mkfifo(ruta_.c_str(), 0600), 0);
  EXPECT_EQ(leer_archivo_usuario(ruta_, 1024), std::unexpected(EINVAL));
  fs::remove(ruta_);
  escribir(dotfiles_ / "kioslaverc", std::string(2000, 'x'));
  fs::create_symlink(dotfiles_ / "kioslaverc", ruta_);
  // The limit applies to the link's target and is inclusive: 2000 bytes fail against 1024 and are
  // returned whole against 2000.
  EXPECT_EQ(leer_archivo_usuario(ruta_, 1024), std::unexpected(EFBIG));
  EXPECT_EQ(leer_archivo_usuario(ruta_, 2000), std::string(2000, 'x'));
}

TEST_F(ArchivoUsuario, BorrarQuitaUnArchivoYDejaUnEnlace) {
  escribir(ruta_, "x");
  EXPECT_EQ(borrar_archivo_usuario(ruta_), (std::expected<void, int>()));
  EXPECT_FALSE(fs::exists(ruta_));
  EXPECT_EQ(borrar_archivo_usuario(ruta_), (std::expected<void, int>())) << "a missing file is no error";

  escribir(dotfiles_ / "kioslaverc", "");
  fs::create_symlink(dotfiles_ / "kioslaverc", ruta_);
  EXPECT_EQ(borrar_archivo_usuario(ruta_), (std::expected<void, int>()));
  // is_symlink looks at the link itself and exists at what it leads to, so the two checks together
  // show that neither was removed.
  EXPECT_TRUE(fs::is_symlink(ruta_));
  EXPECT_TRUE(fs::exists(dotfiles_ / "kioslaverc"));
}

}  // namespace
}  // namespace sendal
