#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "comun/desague.h"
#include "comun/descriptor.h"

// The one place that starts child processes and the one that waits for them. Errors are errno values,
// for texto_error_sistema. Only our own pids are ever waited for: the shell's toolkit reaps its own
// children, so nothing here waits for "any child" or installs a SIGCHLD handler.
namespace sendal {

// Where one standard stream of a child goes. JuntoASalida, for standard error only: the same place as
// standard output, so that what the child writes to both comes through one pipe in the order it wrote it.
enum class DestinoEstandar { Nulo, Tuberia, Heredado, JuntoASalida };

struct OpcionesProceso {
  // A name without a slash is looked up in PATH, as a shell does; a path is used as given.
  std::filesystem::path ejecutable;
  std::vector<std::string> argumentos{};  // after the program name, which is `ejecutable` itself
  DestinoEstandar entrada = DestinoEstandar::Nulo;
  DestinoEstandar salida = DestinoEstandar::Nulo;
  DestinoEstandar error = DestinoEstandar::Nulo;
};

// How a child ended: its exit status, or else the signal that ended it.
struct FinProceso {
  std::optional<int> codigo;
  int senal = 0;

  [[nodiscard]] bool exito() const { return codigo == 0; }
};

// How a child ended, as our messages say it: "con el codigo 1", "por la senal 9".
[[nodiscard]] std::string como_termino(const FinProceso& fin);

// A started child, leader of a process group of its own. The kernel kills it with SIGKILL if the thread
// that started it ends, so no child outlives the program. Whatever remains of its group when it is
// found ended is killed before it is reaped, and releasing a handle whose child was never reaped kills
// the group and reaps the child: a handle never leaves a zombie or an orphan behind.
class ProcesoHijo {
 public:
  ProcesoHijo(pid_t pid, Descriptor pidfd, Descriptor entrada, Descriptor salida, Descriptor error);
  ProcesoHijo(ProcesoHijo&& otro) noexcept;
  ProcesoHijo& operator=(ProcesoHijo&& otro) noexcept;
  ProcesoHijo(const ProcesoHijo&) = delete;
  ProcesoHijo& operator=(const ProcesoHijo&) = delete;
  ~ProcesoHijo();

  [[nodiscard]] pid_t pid() const { return pid_; }

  // Our ends of the streams that were asked for as pipes; empty descriptors otherwise.
  [[nodiscard]] Descriptor& entrada() { return entrada_; }
  [[nodiscard]] Descriptor& salida() { return salida_; }
  [[nodiscard]] Descriptor& error() { return error_; }

  // Asks without blocking; reaps the child when it has ended. Once known, the end is remembered.
  [[nodiscard]] std::expected<std::optional<FinProceso>, int> terminado();

  // Waits until the child ends or the deadline passes, whichever comes first; empty at the deadline.
  [[nodiscard]] std::expected<std::optional<FinProceso>, int> esperar_hasta(
      std::chrono::steady_clock::time_point limite);

  // Waits with no time limit.
  [[nodiscard]] std::expected<FinProceso, int> esperar();

  // SIGKILL to the child's whole group; nothing is sent once the child is reaped. Until then its pid,
  // which also names the group, cannot be given to another process, so no stranger can be hit.
  [[nodiscard]] std::expected<void, int> matar();

  // From now on a thread of the handle's own reads the child's standard output pipe and throws it away, so
  // that a child that writes much never blocks and nothing of it is kept. On failure the pipe is closed.
  [[nodiscard]] std::expected<void, int> desaguar_salida();

 private:
  void liberar();
  // Once the child has ended: kills what is left of its group, then reaps the child.
  [[nodiscard]] std::expected<FinProceso, int> cosechar();

  pid_t pid_ = -1;
  Descriptor pidfd_;
  Descriptor entrada_;
  Descriptor salida_;
  Descriptor error_;
  std::optional<FinProceso> fin_;
  // Last, so that it goes after the child has been killed and reaped, when its pipe has no writer left.
  Desague desague_;
};

// Starts the program with its argument vector, never through a shell. The child receives the three
// standard streams and no other descriptor; the environment and working directory are inherited. A
// program that cannot be executed is reported here with the errno of the exec, not as an exit status.
[[nodiscard]] std::expected<ProcesoHijo, int> lanzar(const OpcionesProceso& opciones);

// Starts the program and waits for it with no time limit.
[[nodiscard]] std::expected<FinProceso, int> ejecutar(const OpcionesProceso& opciones);

// The same with a deadline: a child still running at `limite` is killed with its group and reaped, and
// the answer is empty.
[[nodiscard]] std::expected<std::optional<FinProceso>, int> ejecutar_hasta(const OpcionesProceso& opciones,
                                                                          std::chrono::steady_clock::time_point limite);

struct SalidaProceso {
  FinProceso fin;
  std::string salida;
  std::string error;
};

// Starts the program with standard output and standard error on pipes, reads both to their end while
// it runs (so a child that fills one pipe never waits on us), then waits for it with no time limit. A
// child that writes more than `maximo` bytes to either stream is killed, and the call fails with EFBIG.
[[nodiscard]] std::expected<SalidaProceso, int> ejecutar_capturando(OpcionesProceso opciones, std::size_t maximo);

// The same with a deadline: a child that has not ended, with both streams closed, by `limite` is killed
// and reaped, and the answer is empty.
[[nodiscard]] std::expected<std::optional<SalidaProceso>, int> ejecutar_capturando_hasta(
    OpcionesProceso opciones, std::chrono::steady_clock::time_point limite, std::size_t maximo);

}  // namespace sendal
