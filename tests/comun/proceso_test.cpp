/*
 * Checks how child processes are started, captured, awaited and killed, with real children. Most
 * of them run a small helper program whose subcommand picks the behaviour; the rest are scripts
 * and unusable files written to a temporary directory. What a child received is read from /proc or
 * from its own output, and whether it was reaped is asked of the kernel by pid. Results often have
 * two layers: the outer one fails with an errno, the inner one is empty while the child has not
 * ended. Tests that change the environment or signal state put it back, since the whole process
 * shares it.
 */
#include "comun/proceso.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "apoyo/directorio_temporal.h"
#include "apoyo/procesos.h"
#include "apoyo/variable_entorno.h"

namespace sendal {
namespace {

using prueba::DirectorioTemporal;
using prueba::existe_proceso;
using prueba::VariableEntorno;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path AYUDANTE = SENDAL_AYUDANTE;

OpcionesProceso ayudante(std::vector<std::string> argumentos) {
  return {.ejecutable = AYUDANTE, .argumentos = std::move(argumentos)};
}

// The stream is closed before the mode changes, and so before anything runs the file: Linux
// refuses with ETXTBSY to execute a file that is still open for writing.
void escribir_archivo(const fs::path& ruta, const std::string& contenido, fs::perms permisos) {
  std::ofstream(ruta) << contenido;
  fs::permissions(ruta, permisos);
}

// A signal's disposition as the kernel takes it (on x86-64 and arm64 the handler comes first), set through
// the kernel's call, which also reaches the two signals glibc keeps for itself and its sigaction refuses.
using AccionNucleo = std::array<unsigned long, 8>;

// The last argument comes to 8, the size in bytes of the kernel's signal mask; the kernel rejects
// another size. Eight longs are more room than its structure needs. If the call fails, the result
// stays all zeros, which reads as the default action.
AccionNucleo cambiar_accion(int senal, const AccionNucleo& nueva) {
  AccionNucleo anterior{};
  ::syscall(SYS_rt_sigaction, senal, nueva.data(), anterior.data(), _NSIG / 8);
  return anterior;
}

// For a pipe the link reads "pipe:[inode]", the same at both ends, so equal texts mean the same
// pipe. The process must still be alive, or read_symlink throws; hence the children that only
// wait.
std::string destino_de(pid_t pid, int descriptor) {
  return fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "fd" / std::to_string(descriptor)).string();
}

TEST(Lanzar, UnProgramaQueNoSePuedeEjecutarDaElErrnoDelExec) {
  DirectorioTemporal temporal;
  escribir_archivo(temporal / "sin_permiso", "#!/bin/true\n", fs::perms::owner_read | fs::perms::owner_write);
  // Executable, but with neither a binary header nor a "#!" line. execvp would hand such a file to
  // the shell; here ENOEXEC must reach the caller.
  escribir_archivo(temporal / "basura", "esto no es un programa\n", fs::perms::owner_all);
  struct Caso {
    fs::path ejecutable;
    int esperado;
  };
  const Caso casos[] = {
      {temporal / "no_existe", ENOENT},
      {temporal.ruta(), EACCES},
      {temporal / "sin_permiso", EACCES},
      {temporal / "basura", ENOEXEC},
      {"sendal-programa-que-no-esta-en-path", ENOENT},
      {"", ENOENT},
  };
  for (const auto& caso : casos) {
    const auto hijo = lanzar({.ejecutable = caso.ejecutable});
    ASSERT_FALSE(hijo.has_value()) << caso.ejecutable;
    EXPECT_EQ(hijo.error(), caso.esperado) << caso.ejecutable;
  }
}

TEST(Lanzar, UnNombreSinBarraSeBuscaEnPathComoExecvp) {
  DirectorioTemporal primero;
  DirectorioTemporal segundo;
  escribir_archivo(primero / "programa", "", fs::perms::owner_read);
  // copy_file carries the mode over too, so the copy can be executed.
  fs::copy_file(AYUDANTE, segundo / "programa");
  const VariableEntorno path("PATH", primero.ruta().string() + ":" + segundo.ruta().string());

  // The first entry holds a file that cannot run; the search goes on and finds the second.
  const auto fin = ejecutar({.ejecutable = "programa", .argumentos = {"salir", "7"}});
  ASSERT_TRUE(fin.has_value()) << fin.error();
  EXPECT_EQ(fin->codigo, 7);

  // The search now meets EACCES in the first directory and ENOENT in the second.
  fs::remove(segundo / "programa");
  const auto sin_permiso = lanzar({.ejecutable = "programa"});
  ASSERT_FALSE(sin_permiso.has_value());
  EXPECT_EQ(sin_permiso.error(), EACCES) << "a match without permission is reported over a miss";
}

TEST(Lanzar, CadaFlujoVaAlDispositivoNuloATuberiaOSeHereda) {
  auto hijo = lanzar({.ejecutable = AYUDANTE,
                      .argumentos = {"esperar"},
                      .entrada = DestinoEstandar::Nulo,
                      .salida = DestinoEstandar::Tuberia,
                      .error = DestinoEstandar::Heredado});
  ASSERT_TRUE(hijo.has_value()) << hijo.error();
  EXPECT_EQ(destino_de(hijo->pid(), 0), "/dev/null");
  EXPECT_TRUE(destino_de(hijo->pid(), 1).starts_with("pipe:"));
  // The child's end and the end kept here must belong to one pipe, not merely both be pipes.
  EXPECT_EQ(destino_de(hijo->pid(), 1), destino_de(::getpid(), hijo->salida().numero()));
  EXPECT_EQ(destino_de(hijo->pid(), 2), destino_de(::getpid(), 2));
  EXPECT_FALSE(hijo->entrada().valido());
  EXPECT_FALSE(hijo->error().valido());
}

TEST(Lanzar, ElErrorJuntoALaSalidaVaALaMismaTuberia) {
  auto hijo = lanzar({.ejecutable = AYUDANTE,
                      .argumentos = {"esperar"},
                      .salida = DestinoEstandar::Tuberia,
                      .error = DestinoEstandar::JuntoASalida});
  ASSERT_TRUE(hijo.has_value()) << hijo.error();
  EXPECT_TRUE(destino_de(hijo->pid(), 2).starts_with("pipe:"));
  EXPECT_EQ(destino_de(hijo->pid(), 2), destino_de(hijo->pid(), 1));
  EXPECT_FALSE(hijo->error().valido());

  auto heredado = lanzar({.ejecutable = AYUDANTE, .argumentos = {"esperar"}, .salida = DestinoEstandar::Heredado,
                          .error = DestinoEstandar::JuntoASalida});
  ASSERT_TRUE(heredado.has_value()) << heredado.error();
  // Compared with this process's descriptor 1 and not 2: joining follows wherever standard output
  // goes, also when that is inherited.
  EXPECT_EQ(destino_de(heredado->pid(), 2), destino_de(::getpid(), 1));
}

TEST(Lanzar, ElHijoSoloRecibeLosTresFlujosEstandar) {
  // A descriptor some library opened without close-on-exec.
  const Descriptor filtrable(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(filtrable.valido());
  const auto salida = ejecutar_capturando(ayudante({"descriptores"}), 4096);
  ASSERT_TRUE(salida.has_value()) << salida.error();
  // The helper leaves out the descriptor it opens to list the directory, so a fourth number could
  // only be a leaked one.
  EXPECT_EQ(salida->salida, "0 1 2\n");
}

TEST(Lanzar, ElHijoEmpiezaSinSenalesBloqueadasNiIgnoradas) {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigset_t mascara_anterior;
  ::pthread_sigmask(SIG_BLOCK, &usr1, &mascara_anterior);
  const auto pipe_anterior = ::signal(SIGPIPE, SIG_IGN);
  // glibc's posix_spawn starts every program with its two internal signals (32 and 33) ignored: so does
  // make, for one, start the tests.
  const AccionNucleo ignorar{reinterpret_cast<unsigned long>(SIG_IGN)};
  // The elements are evaluated in order, and each keeps the action to restore below.
  const std::array internas_anteriores{cambiar_accion(32, ignorar), cambiar_accion(33, ignorar)};

  const auto salida = ejecutar_capturando(ayudante({"senales"}), 4096);

  // Everything is put back before the first ASSERT, which returns from the test on failure and
  // would leave the changed signals to the tests that follow.
  cambiar_accion(32, internas_anteriores[0]);
  cambiar_accion(33, internas_anteriores[1]);
  ::signal(SIGPIPE, pipe_anterior);
  ::pthread_sigmask(SIG_SETMASK, &mascara_anterior, nullptr);
  ASSERT_TRUE(salida.has_value()) << salida.error();
  // Bit n-1 stands for signal n. Inherited unchanged, SIGUSR1 (10) would show as 200 in SigBlk,
  // and SIGPIPE (13) with 32 and 33 as 180001000 in SigIgn.
  EXPECT_EQ(salida->salida, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(EjecutarCapturando, LeeAmbosFlujosHastaElFinalSinBloquearseConTuberiasLlenas) {
  // Far beyond a pipe's capacity on both streams at once, and exactly the limit.
  constexpr std::size_t TOTAL = 1 << 20;
  // The helper alternates blocks of 4096 bytes between the streams, so a reader that emptied one
  // before the other would leave it stuck on a full pipe. The limit counts per stream: 2 MiB in
  // total pass under a limit of 1 MiB.
  const auto salida = ejecutar_capturando(ayudante({"escribir", std::to_string(TOTAL)}), TOTAL);
  ASSERT_TRUE(salida.has_value()) << salida.error();
  EXPECT_TRUE(salida->fin.exito());
  EXPECT_EQ(salida->salida, std::string(TOTAL, 'x'));
  EXPECT_EQ(salida->error, std::string(TOTAL, 'x'));
}

TEST(EjecutarCapturando, ConPlazoMataYRecogeAlHijoQueNoTermina) {
  DirectorioTemporal directorio;
  const auto guion = directorio / "colgado";
  // The script finds its directory by cutting the last component from $0. exec keeps the pid, so
  // the number written is that of the sleeping process itself; without it, killing the shell would
  // leave the sleep behind.
  escribir_archivo(guion, "#!/bin/sh\necho $$ > \"${0%/*}/pid\"\nexec sleep 600\n", fs::perms::owner_all);

  // Long enough for the shell to write its pid first, even on a loaded machine.
  const auto salida = ejecutar_capturando_hasta({.ejecutable = guion}, std::chrono::steady_clock::now() + 1s, 4096);
  ASSERT_TRUE(salida.has_value()) << salida.error();
  // A passed deadline is not an error: the outer result holds a value and the inner one is empty.
  EXPECT_FALSE(salida->has_value());
  pid_t pid = 0;
  std::ifstream(directorio / "pid") >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(existe_proceso(pid)) << "killed and reaped, not left behind";
}

TEST(EjecutarCapturando, UnHijoQuePasaDelLimiteSeMataYNoSeGuardaMas) {
  // Without the limit this would hold 64 MiB of each stream.
  const auto salida = ejecutar_capturando(ayudante({"escribir", std::to_string(64 << 20)}), 1 << 20);
  ASSERT_FALSE(salida.has_value());
  // Too much output is reported as an error and not as a truncated text, so a caller cannot take
  // part of it for the whole.
  EXPECT_EQ(salida.error(), EFBIG);
}

TEST(ProcesoHijo, EsperarConPlazoDevuelveElFinEnCuantoLlega) {
  auto hijo = lanzar(ayudante({"salir", "3"}));
  ASSERT_TRUE(hijo.has_value());
  // The minute is only a ceiling, since the helper exits at once.
  const auto fin = hijo->esperar_hasta(std::chrono::steady_clock::now() + 60s);
  ASSERT_TRUE(fin.has_value() && fin->has_value());
  EXPECT_EQ((*fin)->codigo, 3);
  EXPECT_FALSE(existe_proceso(hijo->pid())) << "reaped, not left as a zombie";
}

TEST(ProcesoHijo, AlVencerElPlazoSigueVivoYSeLePuedeMatar) {
  auto hijo = lanzar(ayudante({"esperar"}));
  ASSERT_TRUE(hijo.has_value());
  const auto vencido = hijo->esperar_hasta(std::chrono::steady_clock::now() + 100ms);
  ASSERT_TRUE(vencido.has_value());
  EXPECT_FALSE(vencido->has_value());
  const auto sigue = hijo->terminado();
  ASSERT_TRUE(sigue.has_value());
  EXPECT_FALSE(sigue->has_value());

  ASSERT_TRUE(hijo->matar().has_value());
  const auto fin = hijo->esperar();
  ASSERT_TRUE(fin.has_value());
  // A child ended by a signal has no exit status, so exactly one of the two fields tells how it
  // ended.
  EXPECT_FALSE(fin->codigo.has_value());
  EXPECT_EQ(fin->senal, SIGKILL);
  EXPECT_TRUE(hijo->matar().has_value()) << "killing a reaped child sends nothing and is not an error";
  // The kernel hands over a child's status once, and esperar has already taken it, so this answer
  // must come from what the object remembers.
  const auto recordado = hijo->terminado();
  ASSERT_TRUE(recordado.has_value() && recordado->has_value());
  EXPECT_EQ((*recordado)->senal, SIGKILL);
}

TEST(ProcesoHijo, SoltarUnHijoVivoLoMataYLoRecoge) {
  pid_t pid = 0;
  {
    auto hijo = lanzar(ayudante({"esperar"}));
    ASSERT_TRUE(hijo.has_value());
    pid = hijo->pid();
    // Without this check the last one would also pass for a child that had ended by itself.
    ASSERT_TRUE(existe_proceso(pid));
  }
  EXPECT_FALSE(existe_proceso(pid));
}

}  // namespace
}  // namespace sendal
