#pragma once

namespace sendal {

// Builds the window on the shell and runs it; ends the process with 0 when the window is closed, or
// with 101 after a message on standard error when the shell cannot be built.
[[noreturn]] void ejecutar_aplicacion();

}  // namespace sendal
