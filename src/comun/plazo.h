#pragma once

#include <algorithm>
#include <chrono>
#include <climits>

namespace sendal {

// The wait from `ahora` to `limite` in whole milliseconds for poll and its kin: rounded up, so the last
// wait does not wake just short of the deadline and spin; 0 once it has passed; never beyond what an int
// holds (a deadline of time_point::max() waits as long as poll can).
[[nodiscard]] inline int milisegundos_hasta(std::chrono::steady_clock::time_point limite,
                                            std::chrono::steady_clock::time_point ahora = std::chrono::steady_clock::now()) {
  if (limite <= ahora) return 0;
  const auto falta = std::chrono::ceil<std::chrono::milliseconds>(limite - ahora).count();
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(falta, INT_MAX));
}

}  // namespace sendal
