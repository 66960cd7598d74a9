#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace sendal::shell {

// What the shell itself can fail at: starting GTK, and the calls it refuses or cannot complete for the page.
enum class TipoErrorShell : std::uint8_t {
  SinPantalla,           // detail: the display GTK tried, or why there was none
  DireccionNoPermitida,  // detail: the address
  NavegadorNoAbre,       // detail: the address; cause: GIO's description
  OrigenAjeno,           // detail: the address of the document that called
  MensajeInvalido,       // a message that did not come from the bridge's own script
  RespuestaIlegible,     // detail: the command; its answer was not JSON text
  ComandoInterrumpido,   // detail: the command; cause: what stopped it
  SinHilo,               // detail: why the system refused a thread for the commands
};

struct ErrorShell {
  TipoErrorShell tipo;
  std::string detalle = {};
  std::string causa = {};
};

// The one message the page or the start failure shows for each error.
[[nodiscard]] std::string texto(const ErrorShell& error);

// A call the bridge refuses, as the answer the page's promise is rejected with.
[[nodiscard]] inline std::unexpected<std::string> rechazo(const ErrorShell& error) {
  return std::unexpected(texto(error));
}

}  // namespace sendal::shell
