#pragma once

#include <expected>
#include <string_view>

#include "catalog/catalogo.h"
#include "catalog/error_lectura.h"

namespace sendal {

// Strict, typed reading of the catalog document; the first fault found refuses the whole document.
[[nodiscard]] std::expected<Catalogo, ErrorLectura> leer_catalogo(std::string_view documento);

}  // namespace sendal
