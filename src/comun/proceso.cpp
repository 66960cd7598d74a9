#include "comun/proceso.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "comun/rellenar.h"

extern char** environ;

// posix_spawn would do for most of this, but it cannot ask the kernel to kill the child when we die.
// So the child is started the way posix_spawn does it internally: clone with CLONE_VM|CLONE_VFORK on a
// stack of its own. The child shares our memory until it execs, so it only calls async-signal-safe
// functions on data the parent prepared, and reports a failed exec through a close-on-exec pipe.
namespace sendal {
namespace {

constexpr std::size_t TAMANO_PILA = 64 * 1024;

// Everything the child needs, built by the parent before the clone so the child allocates nothing.
struct PreparacionHijo {
  std::vector<std::string> candidatos;  // the paths to exec, in order
  std::vector<char*> argv;
  char** entorno = nullptr;
  std::array<int, 3> fuentes{-1, -1, -1};  // what becomes stdin, stdout, stderr; -1 keeps ours
  int aviso = -1;                          // write end of the exec-failure pipe
  pid_t padre = 0;
  sigset_t mascara_vacia{};
};

[[noreturn]] void fallar_en_hijo(const PreparacionHijo& p, int numero) {
  // Nothing can be done if the report itself fails: the parent then sees an exit status 127.
  [[maybe_unused]] const auto escrito = ::write(p.aviso, &numero, sizeof numero);
  ::_exit(127);
}

int arrancar_hijo(void* datos) {
  const auto& p = *static_cast<const PreparacionHijo*>(datos);

  // The parent's handlers would run on memory we share with it until exec; its mask is not ours. The
  // kernel's call rather than glibc's sigaction, which refuses the two signals glibc keeps for itself
  // (32 and 33): a program started through glibc's posix_spawn, as make and ninja start every command,
  // begins with those two ignored and would hand them on. An all-zero kernel sigaction is SIG_DFL, no
  // flags, no mask.
  const std::array<unsigned long, 8> por_defecto{};
  for (int senal = 1; senal < NSIG; ++senal) {
    if (senal != SIGKILL && senal != SIGSTOP) ::syscall(SYS_rt_sigaction, senal, por_defecto.data(), nullptr, _NSIG / 8);
  }
  ::sigprocmask(SIG_SETMASK, &p.mascara_vacia, nullptr);

  // The parent may have died between the clone and the prctl; then nobody would send the signal.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fallar_en_hijo(p, errno);
  if (::getppid() != p.padre) ::_exit(127);
  // A group of its own, so that ending the child ends whatever it started too.
  if (::setpgid(0, 0) != 0) fallar_en_hijo(p, errno);

  // Every source is numbered 3 or above, so no dup2 overwrites a source still needed; standard error's may
  // be standard output itself, which is in place by then.
  for (int numero = 0; numero < 3; ++numero) {
    if (p.fuentes[numero] >= 0 && ::dup2(p.fuentes[numero], numero) < 0) fallar_en_hijo(p, errno);
  }
  // Descriptors the rest of the program opened without close-on-exec must not reach the child.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) fallar_en_hijo(p, errno);

  // The search follows execvp: a program found but not executable is remembered while later entries are
  // tried; a missing one just moves on; any other failure ends the search.
  int error = ENOENT;
  bool sin_permiso = false;
  for (const auto& candidato : p.candidatos) {
    ::execve(candidato.c_str(), p.argv.data(), p.entorno);
    error = errno;
    if (error == EACCES) {
      sin_permiso = true;
    } else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT) {
      break;
    }
  }
  fallar_en_hijo(p, sin_permiso && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
}

std::vector<std::string> candidatos(const std::filesystem::path& ejecutable) {
  const std::string& nombre = ejecutable.native();
  if (nombre.empty()) return {};
  if (nombre.find('/') != std::string::npos) return {nombre};
  const char* path = std::getenv("PATH");
  const std::string_view lista = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> rutas;
  std::size_t inicio = 0;
  while (true) {
    const auto fin = lista.find(':', inicio);
    const auto directorio = lista.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
    // An empty entry means the working directory, as in execvp.
    rutas.push_back(directorio.empty() ? nombre : std::string(directorio) + "/" + nombre);
    if (fin == std::string_view::npos) break;
    inicio = fin + 1;
  }
  return rutas;
}

// Keeps a descriptor out of 0..2, so that wiring one standard stream never overwrites another's source.
std::expected<Descriptor, int> por_encima_de_estandar(Descriptor descriptor) {
  if (descriptor.numero() > 2) return descriptor;
  const int copia = ::fcntl(descriptor.numero(), F_DUPFD_CLOEXEC, 3);
  if (copia < 0) return std::unexpected(errno);
  return Descriptor(copia);
}

std::expected<std::array<Descriptor, 2>, int> tuberia() {
  std::array<int, 2> extremos{};
  if (::pipe2(extremos.data(), O_CLOEXEC) != 0) return std::unexpected(errno);
  std::array<Descriptor, 2> tubo{Descriptor(extremos[0]), Descriptor(extremos[1])};
  for (auto& extremo : tubo) {
    auto alto = por_encima_de_estandar(std::move(extremo));
    if (!alto) return std::unexpected(alto.error());
    extremo = std::move(*alto);
  }
  return tubo;
}

// The child's end of one stream and, for a pipe, ours.
struct ExtremosDestino {
  Descriptor del_hijo;
  Descriptor nuestro;
};

std::expected<ExtremosDestino, int> preparar_destino(DestinoEstandar destino, int numero) {
  switch (destino) {
    case DestinoEstandar::Heredado:
    case DestinoEstandar::JuntoASalida: return ExtremosDestino{};
    case DestinoEstandar::Nulo: {
      Descriptor nulo(::open("/dev/null", O_RDWR | O_CLOEXEC));
      if (!nulo.valido()) return std::unexpected(errno);
      auto alto = por_encima_de_estandar(std::move(nulo));
      if (!alto) return std::unexpected(alto.error());
      return ExtremosDestino{std::move(*alto), Descriptor()};
    }
    case DestinoEstandar::Tuberia: {
      auto tubo = tuberia();
      if (!tubo) return std::unexpected(tubo.error());
      auto& [lectura, escritura] = *tubo;
      if (numero == STDIN_FILENO) return ExtremosDestino{std::move(lectura), std::move(escritura)};
      return ExtremosDestino{std::move(escritura), std::move(lectura)};
    }
  }
  std::unreachable();
}

// All signals stay blocked from before the clone until the parent resumes, so none of our handlers runs
// in the child while it still shares our memory.
class SenalesBloqueadas {
 public:
  SenalesBloqueadas() {
    sigset_t todas;
    ::sigfillset(&todas);
    ::pthread_sigmask(SIG_SETMASK, &todas, &anterior_);
  }
  SenalesBloqueadas(const SenalesBloqueadas&) = delete;
  SenalesBloqueadas& operator=(const SenalesBloqueadas&) = delete;
  ~SenalesBloqueadas() { ::pthread_sigmask(SIG_SETMASK, &anterior_, nullptr); }

 private:
  sigset_t anterior_{};
};

}  // namespace

std::expected<ProcesoHijo, int> lanzar(const OpcionesProceso& opciones) {
  PreparacionHijo p;
  p.candidatos = candidatos(opciones.ejecutable);
  std::vector<std::string> argumentos;
  argumentos.reserve(opciones.argumentos.size() + 1);
  argumentos.push_back(opciones.ejecutable.native());
  argumentos.insert(argumentos.end(), opciones.argumentos.begin(), opciones.argumentos.end());
  for (auto& argumento : argumentos) p.argv.push_back(argumento.data());
  p.argv.push_back(nullptr);
  p.entorno = environ;
  p.padre = ::getpid();
  ::sigemptyset(&p.mascara_vacia);

  const std::array<DestinoEstandar, 3> destinos{opciones.entrada, opciones.salida, opciones.error};
  std::array<ExtremosDestino, 3> extremos;
  for (int numero = 0; numero < 3; ++numero) {
    auto preparado = preparar_destino(destinos[numero], numero);
    if (!preparado) return std::unexpected(preparado.error());
    extremos[numero] = std::move(*preparado);
    p.fuentes[numero] = extremos[numero].del_hijo.numero();
  }
  if (opciones.error == DestinoEstandar::JuntoASalida) p.fuentes[2] = p.fuentes[1] >= 0 ? p.fuentes[1] : STDOUT_FILENO;

  auto aviso = tuberia();
  if (!aviso) return std::unexpected(aviso.error());
  auto& [aviso_lectura, aviso_escritura] = *aviso;
  p.aviso = aviso_escritura.numero();

  const auto pila = std::make_unique<std::byte[]>(TAMANO_PILA);
  // The stack grows down on every architecture we build for; clone wants its 16-byte aligned top.
  void* cima = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(pila.get() + TAMANO_PILA) & ~std::uintptr_t{15});

  // CLONE_PIDFD hands us the pidfd with the pid itself, so there is no moment without one.
  int pidfd = -1;
  pid_t pid = -1;
  int error_clone = 0;
  {
    const SenalesBloqueadas bloqueo;
    pid = ::clone(arrancar_hijo, cima, CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &p, &pidfd);
    error_clone = errno;
  }
  if (pid < 0) return std::unexpected(error_clone);

  // With CLONE_VFORK the child has exec'd or exited by now; our copy of the write end must go before
  // the read, or the read would never see the end of the pipe.
  aviso_escritura.cerrar();
  for (auto& extremo : extremos) extremo.del_hijo.cerrar();
  ProcesoHijo hijo(pid, Descriptor(pidfd), std::move(extremos[0].nuestro), std::move(extremos[1].nuestro),
                   std::move(extremos[2].nuestro));

  int error_hijo = 0;
  ssize_t leido;
  do {
    leido = ::read(aviso_lectura.numero(), &error_hijo, sizeof error_hijo);
  } while (leido < 0 && errno == EINTR);
  if (leido == static_cast<ssize_t>(sizeof error_hijo)) {
    // The child has already ended with 127; reaping it is all that is left.
    [[maybe_unused]] const auto fin = hijo.esperar();
    return std::unexpected(error_hijo);
  }
  return hijo;
}

std::string como_termino(const FinProceso& fin) {
  return fin.codigo ? rellenar("con el codigo {}", {std::to_string(*fin.codigo)})
                    : rellenar("por la senal {}", {std::to_string(fin.senal)});
}

}  // namespace sendal
