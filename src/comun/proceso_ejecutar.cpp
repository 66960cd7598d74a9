#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "comun/plazo.h"
#include "comun/proceso.h"

namespace sendal {
namespace {

// Reads whatever is ready, up to one byte past `maximo` in all; closes the descriptor at the end of its
// stream.
std::expected<void, int> leer_disponible(Descriptor& descriptor, std::string& destino, std::size_t maximo) {
  std::array<char, 64 * 1024> bloque;
  const std::size_t cabe = std::min(bloque.size(), maximo - destino.size() + 1);
  const ssize_t leido = ::read(descriptor.numero(), bloque.data(), cabe);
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

std::expected<std::optional<FinProceso>, int> ejecutar_hasta(const OpcionesProceso& opciones,
                                                            std::chrono::steady_clock::time_point limite) {
  auto hijo = lanzar(opciones);
  if (!hijo) return std::unexpected(hijo.error());
  // At the deadline the handle goes with the child unreaped, which kills its group and reaps it.
  return hijo->esperar_hasta(limite);
}

std::expected<SalidaProceso, int> ejecutar_capturando(OpcionesProceso opciones, std::size_t maximo) {
  auto salida = ejecutar_capturando_hasta(std::move(opciones), std::chrono::steady_clock::time_point::max(), maximo);
  if (!salida) return std::unexpected(salida.error());
  return std::move(**salida);  // without a deadline there is always an answer
}

std::expected<std::optional<SalidaProceso>, int> ejecutar_capturando_hasta(
    OpcionesProceso opciones, std::chrono::steady_clock::time_point limite, std::size_t maximo) {
  opciones.salida = DestinoEstandar::Tuberia;
  opciones.error = DestinoEstandar::Tuberia;
  auto hijo = lanzar(opciones);
  if (!hijo) return std::unexpected(hijo.error());

  // At the deadline the empty answer goes back and the handle kills and reaps the child.
  const std::optional<SalidaProceso> vencido;
  SalidaProceso resultado;
  const std::array<std::pair<Descriptor*, std::string*>, 2> lecturas{
      {{&hijo->salida(), &resultado.salida}, {&hijo->error(), &resultado.error}}};
  // Both pipes are watched together: waiting on one while the child blocks writing the other would hang.
  while (hijo->salida().valido() || hijo->error().valido()) {
    std::array<pollfd, 2> vigilados{};
    for (std::size_t i = 0; i < lecturas.size(); ++i) {
      vigilados[i] = {.fd = lecturas[i].first->numero(), .events = POLLIN, .revents = 0};
    }
    const int listos = ::poll(vigilados.data(), vigilados.size(), milisegundos_hasta(limite));
    if (listos < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (listos == 0 && std::chrono::steady_clock::now() >= limite) return vencido;
    for (std::size_t i = 0; i < lecturas.size(); ++i) {
      if (vigilados[i].revents == 0) continue;
      if (auto leido = leer_disponible(*lecturas[i].first, *lecturas[i].second, maximo); !leido) {
        return std::unexpected(leido.error());
      }
      // Releasing the handle on the way out kills the child and its group, and reaps it.
      if (lecturas[i].second->size() > maximo) return std::unexpected(EFBIG);
    }
  }
  auto fin = hijo->esperar_hasta(limite);
  if (!fin) return std::unexpected(fin.error());
  if (!*fin) return vencido;
  resultado.fin = **fin;
  return resultado;
}

}  // namespace sendal
