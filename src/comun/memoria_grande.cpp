#include "comun/memoria_grande.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sendal {

void preparar_para_llenar(std::string& texto) {
  const auto pagina = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto inicio = reinterpret_cast<std::uintptr_t>(texto.data());
  // Only the whole pages inside the buffer: the partial ones at its ends belong to the allocator too.
  const std::uintptr_t desde = (inicio + pagina - 1) / pagina * pagina;
  const std::uintptr_t hasta = (inicio + texto.capacity()) / pagina * pagina;
  if (hasta <= desde) return;
  auto* zona = reinterpret_cast<void*>(desde);
  // Both are hints: a kernel without huge pages or without MADV_POPULATE_WRITE (before 5.14) refuses
  // them, and the pages are then mapped as the string is written.
  ::madvise(zona, hasta - desde, MADV_HUGEPAGE);
  ::madvise(zona, hasta - desde, MADV_POPULATE_WRITE);
}

}  // namespace sendal
