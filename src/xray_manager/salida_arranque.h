#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "comun/descriptor.h"

// What the core says while it starts: the real one prints why it gave up on its standard output, and that
// reason is the only thing of its output the program ever keeps.
namespace sendal {

// Reads `lectura` until the end of its stream (then it is closed) or `limite`, whichever comes first, and
// appends to `cola`, of which only the last `maximo` bytes are kept: a writer is never made to wait, however
// much it writes.
void leer_cola_hasta(Descriptor& lectura, std::chrono::steady_clock::time_point limite, std::size_t maximo,
                     std::string& cola);

// The last line of `salida` that holds more than blanks, without them at either end, as valid UTF-8 with each
// control character turned into a space, so that it can stand on one line of a terminal. Empty when there is
// none.
[[nodiscard]] std::string ultima_linea(std::string_view salida);

}  // namespace sendal
