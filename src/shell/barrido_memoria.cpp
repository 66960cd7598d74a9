#include "shell/barrido_memoria.h"

#include <dlfcn.h>

#include <atomic>

namespace sendal::shell {
namespace {

constexpr double PERIODO_BARRIDO_MS = 3000.0;

}  // namespace

void espaciar_barrido_memoria() {
  void* periodo = dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds");
  if (periodo == nullptr) return;
  // The scavenger's thread may be reading it at this moment.
  std::atomic_ref<double>(*static_cast<double*>(periodo)).store(PERIODO_BARRIDO_MS, std::memory_order_relaxed);
}

}  // namespace sendal::shell
