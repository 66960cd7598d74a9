#pragma once

#include <expected>
#include <string>

#include "catalog/catalogo.h"

namespace sendal {

// Strict, typed reading of the catalog document. The error is one line of the form
// "{description} at line {n} column {m}" (1-based; the column counts characters). The catalog keeps
// the document, and its texts are views of it.
[[nodiscard]] std::expected<Catalogo, std::string> leer_catalogo(std::string documento);

}  // namespace sendal
