#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sendal::shell {

// A task must not throw: nothing above the queue's thread could catch it.
using Tarea = std::move_only_function<void()>;

// One thread of ours that runs the tasks handed to it one at a time, each to its end, in the order they
// were handed over, from its start until `cerrar`.
class ColaTrabajo {
 public:
  // Starts the thread; throws std::system_error when the system refuses one.
  ColaTrabajo();
  ColaTrabajo(const ColaTrabajo&) = delete;
  ColaTrabajo& operator=(const ColaTrabajo&) = delete;
  // Closes the queue and waits for the running task to end.
  ~ColaTrabajo();

  void encolar(Tarea tarea);

  // Drops the tasks not yet started without waiting for the running one. Dropped tasks, and any handed
  // over later, are destroyed unrun on the calling thread.
  void cerrar();

  // Closes the queue as cerrar does, runs `ultima` (when given, and the queue was not closed before) on
  // the queue's thread once the running task has ended, and waits for the thread to end.
  void terminar(Tarea ultima = {});

 private:
  // Drops what is pending and closes the queue, leaving `ultima` to run when the queue was still open.
  void cerrar_dejando(Tarea ultima);
  void trabajar();

  std::mutex mutex_;
  std::condition_variable hay_tarea_;
  std::deque<Tarea> pendientes_;
  bool cerrada_ = false;
  std::thread hilo_;  // last, so it starts once the members it uses exist
};

}  // namespace sendal::shell
