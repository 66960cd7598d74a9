#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "comun/plazo.h"
#include "comun/proceso.h"

namespace sendal {
namespace {

// si_status is the exit status under CLD_EXITED and a signal number otherwise: exit(3) gives
// codigo 3, SIGKILL gives an empty codigo and senal 9.
FinProceso fin_de(const siginfo_t& informe) {
  if (informe.si_code == CLD_EXITED) return {.codigo = informe.si_status, .senal = 0};
  return {.codigo = std::nullopt, .senal = informe.si_status};
}

}  // namespace

ProcesoHijo::ProcesoHijo(pid_t pid, Descriptor pidfd, Descriptor entrada, Descriptor salida, Descriptor error)
    : pid_(pid), pidfd_(std::move(pidfd)), entrada_(std::move(entrada)), salida_(std::move(salida)),
      error_(std::move(error)) {}

ProcesoHijo::ProcesoHijo(ProcesoHijo&& otro) noexcept
    : pid_(std::exchange(otro.pid_, -1)), pidfd_(std::move(otro.pidfd_)), entrada_(std::move(otro.entrada_)),
      salida_(std::move(otro.salida_)), error_(std::move(otro.error_)), fin_(std::exchange(otro.fin_, std::nullopt)),
      desague_(std::move(otro.desague_)) {}

ProcesoHijo& ProcesoHijo::operator=(ProcesoHijo&& otro) noexcept {
  if (this != &otro) {
    liberar();
    pid_ = std::exchange(otro.pid_, -1);
    pidfd_ = std::move(otro.pidfd_);
    entrada_ = std::move(otro.entrada_);
    salida_ = std::move(otro.salida_);
    error_ = std::move(otro.error_);
    fin_ = std::exchange(otro.fin_, std::nullopt);
    desague_ = std::move(otro.desague_);
  }
  return *this;
}

ProcesoHijo::~ProcesoHijo() { liberar(); }

void ProcesoHijo::liberar() {
  if (pid_ > 0 && !fin_) {
    // Clean-up: a failure to kill means the child is already gone, and the wait then just reaps it.
    [[maybe_unused]] const auto matado = matar();
    [[maybe_unused]] const auto fin = esperar();
  }
  pid_ = -1;
}

std::expected<std::optional<FinProceso>, int> ProcesoHijo::terminado() {
  if (fin_) return fin_;
  siginfo_t informe{};
  // WNOWAIT leaves the child unreaped, so its group can still be named safely.
  while (::waitid(P_PID, static_cast<id_t>(pid_), &informe, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  // WNOHANG leaves si_pid at 0 while the child still runs.
  if (informe.si_pid == 0) return std::optional<FinProceso>{};
  auto fin = cosechar();
  if (!fin) return std::unexpected(fin.error());
  return std::optional(*fin);
}

std::expected<std::optional<FinProceso>, int> ProcesoHijo::esperar_hasta(std::chrono::steady_clock::time_point limite) {
  while (true) {
    // Asked before the clock is read, so a child that has already ended is reported even after the
    // deadline.
    auto estado = terminado();
    if (!estado || *estado) return estado;
    const int milisegundos = milisegundos_hasta(limite);
    if (milisegundos == 0) return std::optional<FinProceso>{};
    pollfd vigilado{.fd = pidfd_.numero(), .events = POLLIN, .revents = 0};
    // The pidfd turns readable when the child ends; an interrupted or timed-out poll goes round
    // again with the wait recomputed.
    if (::poll(&vigilado, 1, milisegundos) < 0 && errno != EINTR) {
      return std::unexpected(errno);
    }
  }
}

std::expected<FinProceso, int> ProcesoHijo::esperar() {
  if (fin_) return *fin_;
  siginfo_t informe{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &informe, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  return cosechar();
}

std::expected<FinProceso, int> ProcesoHijo::cosechar() {
  // Clean-up: the group may hold nothing but the ended child, which no signal changes.
  [[maybe_unused]] const auto matado = matar();
  siginfo_t informe{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &informe, WEXITED) != 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  // Set only after the reap: from here matar sends nothing, because the pid may be reused.
  fin_ = fin_de(informe);
  return *fin_;
}

std::expected<void, int> ProcesoHijo::desaguar_salida() {
  auto desague = Desague::abrir(std::move(salida_));
  if (!desague) return std::unexpected(desague.error());
  desague_ = std::move(*desague);
  return {};
}

std::expected<void, int> ProcesoHijo::matar() {
  if (fin_) return {};
  if (::kill(-pid_, SIGKILL) != 0) return std::unexpected(errno);
  return {};
}

}  // namespace sendal
