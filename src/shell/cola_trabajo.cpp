/*
 * Callers and the queue's one thread share a deque and a closed flag under one mutex; closing
 * empties the deque, save for a last task, and the thread ends once nothing is left.
 */
#include "shell/cola_trabajo.h"

#include <utility>

namespace sendal::shell {

ColaTrabajo::ColaTrabajo() : hilo_([this] { trabajar(); }) {}

ColaTrabajo::~ColaTrabajo() { terminar(); }

void ColaTrabajo::encolar(Tarea tarea) {
  {
    std::lock_guard bloqueo(mutex_);
    if (cerrada_) return;
    pendientes_.push_back(std::move(tarea));
  }
  hay_tarea_.notify_one();
}

void ColaTrabajo::cerrar() { cerrar_dejando({}); }

void ColaTrabajo::terminar(Tarea ultima) {
  cerrar_dejando(std::move(ultima));
  // Already joined when the destructor follows an explicit call.
  if (hilo_.joinable()) hilo_.join();
}

void ColaTrabajo::cerrar_dejando(Tarea ultima) {
  // Outlives the lock, so a dropped task's destructor can call encolar without deadlocking.
  std::deque<Tarea> descartadas;
  {
    std::lock_guard bloqueo(mutex_);
    descartadas.swap(pendientes_);
    if (!cerrada_ && ultima) pendientes_.push_back(std::move(ultima));
    cerrada_ = true;
  }
  hay_tarea_.notify_one();
}

void ColaTrabajo::trabajar() {
  while (true) {
    Tarea tarea;
    {
      std::unique_lock bloqueo(mutex_);
      hay_tarea_.wait(bloqueo, [this] { return cerrada_ || !pendientes_.empty(); });
      // Once closed, only a last task is left to run.
      if (pendientes_.empty()) return;
      tarea = std::move(pendientes_.front());
      pendientes_.pop_front();
    }
    // Runs with the mutex released, so encolar and cerrar need not wait for the task.
    tarea();
  }
}

}  // namespace sendal::shell
