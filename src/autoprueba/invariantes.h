#pragma once

#include <optional>
#include <string>

#include "config/nodo.h"

namespace sendal {

// What every node the parser accepts must hold, so that no value can break out of the core's JSON
// configuration. Returns the first violation found, or nothing.
[[nodiscard]] std::optional<std::string> comprobar_invariantes(const Nodo& nodo);

}  // namespace sendal
