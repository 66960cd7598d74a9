/*
 * Feeds a single thread from a queue, with one mutex guarding both the pending tasks and the
 * closed flag.
 */
#include "shell/cola_trabajo.h"

#include <utility>

namespace sendal::shell {

ColaTrabajo::ColaTrabajo() : hilo_([this] { trabajar(); }) {}

ColaTrabajo::~ColaTrabajo() {
  cerrar();
  hilo_.join();
}

void ColaTrabajo::encolar(Tarea tarea) {
  {
    std::lock_guard bloqueo(mutex_);
    if (cerrada_) return;
    pendientes_.push_back(std::move(tarea));
  }
  hay_tarea_.notify_one();
}

void ColaTrabajo::cerrar() {
  std::deque<Tarea> descartadas;
  {
    std::lock_guard bloqueo(mutex_);
    cerrada_ = true;
    // Swapped out here and destroyed after the lock is released, so a task's destructor may call
    // the queue without deadlock.
    descartadas.swap(pendientes_);
  }
  hay_tarea_.notify_one();
}

void ColaTrabajo::trabajar() {
  while (true) {
    Tarea tarea;
    {
      std::unique_lock bloqueo(mutex_);
      hay_tarea_.wait(bloqueo, [this] { return cerrada_ || !pendientes_.empty(); });
      if (cerrada_) return;
      tarea = std::move(pendientes_.front());
      pendientes_.pop_front();
    }
    // Run unlocked, so encolar and cerrar need not wait for it.
    tarea();
  }
}

}  // namespace sendal::shell
