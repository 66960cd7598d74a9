#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "comun/proceso.h"

namespace sendal {
namespace {

// Reads whatever is ready; closes the descriptor at the end of its stream.
std::expected<void, int> leer_disponible(Descriptor& descriptor, std::string& destino) {
  std::array<char, 64 * 1024> bloque;
  const ssize_t leido = ::read(descriptor.numero(), bloque.data(), bloque.size());
  if (leido < 0) return errno == EINTR || errno == EAGAIN ? std::expected<void, int>{} : std::unexpected(errno);
  if (leido == 0) descriptor.cerrar();
  destino.append(bloque.data(), static_cast<std::size_t>(leido));
  return {};
}

}  // namespace

std::expected<FinProceso, int> ejecutar(const OpcionesProceso& opciones) {
  auto hijo = lanzar(opciones);
  if (!hijo) return std::unexpected(hijo.error());
  return hijo->esperar();
}

std::expected<SalidaProceso, int> ejecutar_capturando(OpcionesProceso opciones) {
  opciones.salida = Flujo::Tuberia;
  opciones.error = Flujo::Tuberia;
  auto hijo = lanzar(opciones);
  if (!hijo) return std::unexpected(hijo.error());

  SalidaProceso resultado;
  const std::array<std::pair<Descriptor*, std::string*>, 2> flujos{
      {{&hijo->salida(), &resultado.salida}, {&hijo->error(), &resultado.error}}};
  // Both pipes are watched together: waiting on one while the child blocks writing the other would hang.
  while (hijo->salida().valido() || hijo->error().valido()) {
    std::array<pollfd, 2> vigilados{};
    for (std::size_t i = 0; i < flujos.size(); ++i) {
      vigilados[i] = {.fd = flujos[i].first->numero(), .events = POLLIN, .revents = 0};
    }
    if (::poll(vigilados.data(), vigilados.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    for (std::size_t i = 0; i < flujos.size(); ++i) {
      if (vigilados[i].revents == 0) continue;
      if (auto leido = leer_disponible(*flujos[i].first, *flujos[i].second); !leido) {
        return std::unexpected(leido.error());
      }
    }
  }
  auto fin = hijo->esperar();
  if (!fin) return std::unexpected(fin.error());
  resultado.fin = *fin;
  return resultado;
}

}  // namespace sendal
