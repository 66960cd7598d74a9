#pragma once

#include <string>

namespace sendal {

// What the program does not do and which connections leave the computer, as compact JSON with the
// members in ascending key order.
[[nodiscard]] std::string info_privacidad();

}  // namespace sendal
