/*
 * Checks which error text probar_aislamiento returns when its launcher fails, and which display
 * strings pantalla_compartible accepts. Failures are provoked with small shell scripts written
 * into a temporary directory and passed as the bwrap path; the display checks use a directory of
 * sockets made on the spot. The last test passes no path and so runs the installed program.
 */
#include "shell/aislamiento.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <fstream>

#include "apoyo/directorio_temporal.h"
#include "comun/descriptor.h"
#include "comun/rellenar.h"

namespace sendal::shell {
namespace {

using namespace std::chrono_literals;
using prueba::DirectorioTemporal;
namespace fs = std::filesystem;

// A success becomes "(sin fallo)", which equals none of the expected texts, so a probe that passes
// by mistake shows up as a plain string mismatch.
std::string texto_del_fallo(const fs::path& bwrap, std::chrono::milliseconds plazo = PLAZO_PRUEBA_AISLAMIENTO) {
  const auto resultado = probar_aislamiento(std::nullopt, bwrap, plazo);
  return resultado ? "(sin fallo)" : texto(resultado.error());
}

TEST(ProbarAislamiento, CadaFalloDeBubblewrapDaSuCausaEnUnaLinea) {
  struct Caso {
    const char* nombre;
    const char* guion;    // the stand-in bwrap's script
    const char* esperado;  // "{}" is the stand-in's path
  };
  // The second script prints three lines, the last of them empty; the expected text keeps the last
  // line with content, without its leading blanks and final period.
  const Caso casos[] = {
      {"sin espacios de usuario",
       "echo 'bwrap: Creating new namespace failed: nesting depth or /proc/sys/user/max_*_namespaces exceeded "
       "(ENOSPC)' >&2; exit 1",
       "{} termino con el codigo 1: bwrap: Creating new namespace failed: nesting depth or "
       "/proc/sys/user/max_*_namespaces exceeded (ENOSPC)"},
      {"varias lineas, la ultima con punto",
       "printf 'aviso previo\\n  bwrap: setting up uid map: Permission denied.\\n\\n' >&2; exit 1",
       "{} termino con el codigo 1: bwrap: setting up uid map: Permission denied"},
      {"sin mensaje", "exit 3", "{} termino con el codigo 3"},
      {"muerto por una senal", "kill -KILL $$", "{} termino por la senal 9"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    DirectorioTemporal directorio;
    const auto bwrap = directorio / "bwrap";
    // The unnamed stream is closed at the end of the statement, which flushes the script and
    // matters because Linux refuses to execute a file still open for writing.
    std::ofstream(bwrap) << "#!/bin/sh\n" << caso.guion << "\n";
    fs::permissions(bwrap, fs::perms::owner_all);
    EXPECT_EQ(texto_del_fallo(bwrap), rellenar(caso.esperado, {bwrap.native()}));
  }
}

TEST(ProbarAislamiento, UnBubblewrapQueNoSePuedeEjecutarLoDice) {
  DirectorioTemporal directorio;
  const auto ausente = directorio / "bwrap";
  EXPECT_EQ(texto_del_fallo(ausente),
            rellenar("no se pudo ejecutar {}: No such file or directory (os error 2)", {ausente.native()}));

  std::ofstream(ausente) << "#!/bin/sh\nexit 0\n";
  // Without an execute bit even root gets EACCES from exec, so the case holds whoever runs the
  // tests.
  fs::permissions(ausente, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(texto_del_fallo(ausente),
            rellenar("no se pudo ejecutar {}: Permission denied (os error 13)", {ausente.native()}));
}

TEST(ProbarAislamiento, UnBubblewrapColgadoNoRetrasaMasQueElPlazo) {
  DirectorioTemporal directorio;
  const auto bwrap = directorio / "bwrap";
  // With exec, sleep takes over the shell's process, so ending the child leaves no sleep behind.
  std::ofstream(bwrap) << "#!/bin/sh\nexec sleep 600\n";
  fs::permissions(bwrap, fs::perms::owner_all);
  EXPECT_EQ(texto_del_fallo(bwrap, 300ms), rellenar("{} no termino a tiempo", {bwrap.native()}));
}

TEST(PantallaCompartible, SoloUnaPantallaLocalConSuZocaloEnElDirectorio) {
  DirectorioTemporal zocalos;
  const Descriptor zocalo(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un direccion{.sun_family = AF_UNIX, .sun_path = {}};
  const auto ruta = (zocalos / "X3").native();
  // Strictly less, so that one byte stays for the terminating zero, which the zeroed sun_path
  // already holds after the copy.
  ASSERT_LT(ruta.size(), sizeof direccion.sun_path);
  ruta.copy(direccion.sun_path, ruta.size());
  ASSERT_EQ(::bind(zocalo.numero(), reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion), 0);
  std::ofstream(zocalos / "X4") << "no es un zocalo";

  for (const std::string pantalla : {":3", ":3.0"}) {
    EXPECT_TRUE(pantalla_compartible(pantalla, zocalos.ruta()).has_value()) << pantalla;
  }
  // ":4" names a plain file and ":5" nothing at all; the others carry a host or lack a well-formed
  // number. The error cites /tmp/.X11-unix even though another directory was searched.
  for (const std::string pantalla : {":4", ":5", "localhost:3", "localhost:10.0", "unix:3", ":", ":3x", ""}) {
    const auto resultado = pantalla_compartible(pantalla, zocalos.ruta());
    ASSERT_FALSE(resultado.has_value()) << pantalla;
    EXPECT_EQ(texto(resultado.error()),
              rellenar("la pantalla {} no se alcanza desde el aislamiento, que solo comparte los zocalos de "
                       "/tmp/.X11-unix",
                       {pantalla}));
  }
}

// The real bubblewrap and D-Bus proxy accept what the probe asks for: here the tests run as root, and a
// user's system needs unprivileged user namespaces as well.
TEST(ProbarAislamiento, ConElBubblewrapRealSePuedeAislar) {
  const auto resultado = probar_aislamiento(std::nullopt);
  EXPECT_TRUE(resultado.has_value()) << texto(resultado.error());
}

}  // namespace
}  // namespace sendal::shell
