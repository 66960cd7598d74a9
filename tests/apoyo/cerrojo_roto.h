#pragma once

#include <stdexcept>

#include "comun/cerrojo.h"

namespace sendal::prueba {

// Leaves the lock broken the way a real holder would: by ending abnormally while holding it. The value
// is left as it was.
template <class T>
void romper(Cerrojo<T>& cerrojo) {
  try {
    auto guarda = cerrojo.bloquear();
    throw std::runtime_error("el titular termina a medias");
  } catch (const std::runtime_error&) {
  }
}

}  // namespace sendal::prueba
