#include "comun/desague.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace sendal {
namespace {

struct Tuberia {
  Descriptor lectura;
  Descriptor escritura;
};

Tuberia tuberia() {
  std::array<int, 2> extremos{};
  EXPECT_EQ(::pipe2(extremos.data(), O_CLOEXEC), 0);
  return {Descriptor(extremos[0]), Descriptor(extremos[1])};
}

TEST(Desague, QuienEscribeNuncaSeBloqueaYAlIrseTerminaAunqueElEscritorSiga) {
  auto tubo = tuberia();
  auto desague = Desague::abrir(std::move(tubo.lectura));
  ASSERT_TRUE(desague.has_value()) << desague.error();
  // Many times what a pipe holds: without a reader the writes would stop at the first 64 KiB.
  const std::string bloque(1 << 20, 'x');
  for (int i = 0; i < 16; ++i) {
    std::size_t escrito = 0;
    while (escrito < bloque.size()) {
      const auto n = ::write(tubo.escritura.numero(), bloque.data() + escrito, bloque.size() - escrito);
      ASSERT_GT(n, 0);
      escrito += static_cast<std::size_t>(n);
    }
  }
  // The write end is still open here: only the stop can end the thread, and the test would hang without it.
  { const auto ido = std::move(*desague); }
  // The read end went with it: the pipe reports that nobody reads any more.
  pollfd vigilado{.fd = tubo.escritura.numero(), .events = POLLOUT, .revents = 0};
  ASSERT_EQ(::poll(&vigilado, 1, 0), 1);
  EXPECT_NE(vigilado.revents & POLLERR, 0);
}

}  // namespace
}  // namespace sendal
