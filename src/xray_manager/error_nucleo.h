#pragma once

#include <cstdint>
#include <string>

#include "comun/proceso.h"

namespace sendal {

enum class TipoErrorNucleo : std::uint8_t { NoEncontrado, NoArranca, EscribirConfiguracion, MurioAlArrancar };

// A core start that failed. `detalle` holds the executable path (NoEncontrado) or the system error
// text (NoArranca, EscribirConfiguracion); `fin` how the core ended (MurioAlArrancar).
struct ErrorNucleo {
  TipoErrorNucleo tipo;
  std::string detalle{};
  FinProceso fin{};
};

// The one message the page shows for each failure. A core ended by a signal, which has no exit code,
// shows the signal instead: "(codigo senal 9)".
[[nodiscard]] std::string texto(const ErrorNucleo& error);

}  // namespace sendal
