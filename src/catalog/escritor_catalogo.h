#pragma once

#include <string>

#include "catalog/catalogo.h"

namespace sendal {

// The catalog as compact JSON text, members in field order, every field present.
[[nodiscard]] std::string escribir_catalogo(const Catalogo& catalogo);

}  // namespace sendal
