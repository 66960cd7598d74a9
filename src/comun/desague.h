#pragma once

#include <expected>
#include <thread>

#include "comun/descriptor.h"

namespace sendal {

// Reads a pipe to its end on a thread of its own and throws every byte away, so that whoever writes to it
// never blocks on a full pipe and nothing of what it wrote is kept. Going away ends the thread at once,
// whether or not the writer is done.
class Desague {
 public:
  Desague() = default;
  Desague(Desague&&) noexcept = default;
  Desague& operator=(Desague&&) noexcept = default;
  ~Desague();

  // Takes the read end of the pipe; fails with the errno of what could not be made (the thread included).
  [[nodiscard]] static std::expected<Desague, int> abrir(Descriptor lectura);

 private:
  // Closing it wakes the thread; it goes first, so that a move-assignment has woken the old thread by the
  // time the old thread is joined.
  Descriptor parar_;
  std::jthread hilo_;
};

}  // namespace sendal
