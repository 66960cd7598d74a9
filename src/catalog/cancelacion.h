#pragma once

#include <atomic>

#include "comun/descriptor.h"

namespace sendal {

// Lets another thread abandon the downloads at once: the fetch under way ends as failed, and every later
// one fails without connecting. A request cannot be taken back.
class Cancelacion {
 public:
  Cancelacion();
  Cancelacion(const Cancelacion&) = delete;
  Cancelacion& operator=(const Cancelacion&) = delete;

  // Safe from any thread, any number of times.
  void cancelar();
  [[nodiscard]] bool pedida() const { return pedida_.load(); }

  // Becomes readable once cancelled, so that a wait can end on it; -1 when the system gave no descriptor.
  [[nodiscard]] int aviso() const { return aviso_.numero(); }

 private:
  std::atomic<bool> pedida_{false};
  Descriptor aviso_;
};

}  // namespace sendal
