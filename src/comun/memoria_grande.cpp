#include "comun/memoria_grande.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sendal {
namespace {

struct Paginas {
  void* inicio = nullptr;
  std::size_t bytes = 0;
};

// Only the whole pages inside the block: the partial ones at its ends belong to the allocator too.
Paginas paginas_enteras(const void* inicio, std::size_t bytes) {
  const auto pagina = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto comienzo = reinterpret_cast<std::uintptr_t>(inicio);
  const std::uintptr_t desde = (comienzo + pagina - 1) / pagina * pagina;
  const std::uintptr_t hasta = (comienzo + bytes) / pagina * pagina;
  if (hasta <= desde) return {};
  return {reinterpret_cast<void*>(desde), hasta - desde};
}

}  // namespace

// Both requests are hints: a kernel without huge pages or without MADV_POPULATE_WRITE (before 5.14)
// refuses them, and the pages are then mapped as the memory is written.
void pedir_paginas_grandes(const void* inicio, std::size_t bytes) {
  const auto zona = paginas_enteras(inicio, bytes);
  if (zona.bytes != 0) ::madvise(zona.inicio, zona.bytes, MADV_HUGEPAGE);
}

void preparar_para_llenar(std::string& texto) {
  pedir_paginas_grandes(texto.data(), texto.capacity());
  const auto zona = paginas_enteras(texto.data(), texto.capacity());
  if (zona.bytes != 0) ::madvise(zona.inicio, zona.bytes, MADV_POPULATE_WRITE);
}

}  // namespace sendal
