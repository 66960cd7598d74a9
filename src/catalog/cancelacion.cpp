#include "catalog/cancelacion.h"

#include <sys/eventfd.h>

#include <cstdint>

namespace sendal {

Cancelacion::Cancelacion() : aviso_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Cancelacion::cancelar() {
  pedida_.store(true);
  if (aviso_.valido()) {
    const std::uint64_t uno = 1;
    // The counter only has to be non-zero; a full one is as readable as this write would make it.
    [[maybe_unused]] const auto escrito = ::write(aviso_.numero(), &uno, sizeof uno);
  }
}

}  // namespace sendal
