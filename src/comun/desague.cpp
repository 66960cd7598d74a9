#include "comun/desague.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

namespace sendal {
namespace {

// Until the pipe's last writer is gone, or our stop end is closed. Sleeps in poll in between: no timer.
void desaguar(const Descriptor& lectura, const Descriptor& parada) {
  std::array<char, 64 * 1024> bloque;
  while (true) {
    std::array<pollfd, 2> vigilados{{{.fd = lectura.numero(), .events = POLLIN, .revents = 0},
                                     {.fd = parada.numero(), .events = POLLIN, .revents = 0}}};
    if (::poll(vigilados.data(), vigilados.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (vigilados[1].revents != 0) return;
    if (vigilados[0].revents == 0) continue;
    const ssize_t leido = ::read(lectura.numero(), bloque.data(), bloque.size());
    if (leido == 0 || (leido < 0 && errno != EINTR && errno != EAGAIN)) return;
  }
}

}  // namespace

Desague::~Desague() { parar_.cerrar(); }

std::expected<Desague, int> Desague::abrir(Descriptor lectura) {
  std::array<int, 2> extremos{};
  if (::pipe2(extremos.data(), O_CLOEXEC) != 0) return std::unexpected(errno);
  Descriptor parada(extremos[0]);
  Desague desague;
  desague.parar_ = Descriptor(extremos[1]);
  try {
    desague.hilo_ = std::jthread([lectura = std::move(lectura), parada = std::move(parada)] { desaguar(lectura, parada); });
  } catch (const std::system_error& error) {
    return std::unexpected(error.code().value());
  }
  // The name shows in per-thread readings of the process; a failure only leaves the default one.
  ::pthread_setname_np(desague.hilo_.native_handle(), "desague");
  return desague;
}

}  // namespace sendal
