#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "catalog/catalogo.h"

namespace sendal {

// Strict, typed reading of the catalog document. The error is one line of the form
// "{description} at line {n} column {m}" (1-based; the column counts characters).
[[nodiscard]] std::expected<Catalogo, std::string> leer_catalogo(std::string_view documento);

}  // namespace sendal
