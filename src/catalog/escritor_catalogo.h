#pragma once

#include <string>

#include "catalog/catalogo.h"

namespace sendal {

// The catalog as compact JSON text, members in field order, every field present, written straight from
// the records into one buffer of the answer's exact size. The text is ASCII, every other character
// escaped: WebKit keeps an ASCII text in 8 bits on its way to the page, and any other in 16, twice the
// memory in each of its copies. Texts from the reader are valid UTF-8; a record built elsewhere with bad
// bytes still gets an answer, with U+FFFD in their place.
[[nodiscard]] std::string escribir_catalogo(const Catalogo& catalogo);

}  // namespace sendal
