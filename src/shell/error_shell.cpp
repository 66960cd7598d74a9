/*
 * Turns each ErrorShell into the sentence shown for it, choosing by type and filling in the detail
 * and, for some types, the cause.
 */
#include "shell/error_shell.h"

#include <utility>

#include "comun/rellenar.h"

namespace sendal::shell {

std::string texto(const ErrorShell& error) {
  switch (error.tipo) {
    case TipoErrorShell::SinPantalla: return rellenar("GTK no puede abrir la pantalla: {}", {error.detalle});
    case TipoErrorShell::DireccionNoPermitida:
      return rellenar("la direccion {} no se abre: solo se admiten direcciones http, https, mailto y tel",
                      {error.detalle});
    case TipoErrorShell::NavegadorNoAbre:
      return rellenar("no se puede abrir {} en el navegador del sistema: {}", {error.detalle, error.causa});
    case TipoErrorShell::OrigenAjeno:
      return rellenar("llamada rechazada: {} no es la pagina de la aplicacion", {error.detalle});
    // No detail is quoted here, so whatever the caller put in the error is not shown.
    case TipoErrorShell::MensajeInvalido: return "llamada rechazada: el mensaje no tiene la forma del puente";
    case TipoErrorShell::RespuestaIlegible:
      return rellenar("la respuesta del comando {} no es JSON valido", {error.detalle});
    case TipoErrorShell::ComandoInterrumpido:
      return rellenar("el comando {} se interrumpio: {}", {error.detalle, error.causa});
    case TipoErrorShell::SinHilo: return rellenar("no se puede crear el hilo de los comandos: {}", {error.detalle});
  }
  // The switch has no default and each enumerator returns from it; a new one must get its own
  // sentence, because running on to here is undefined behaviour.
  std::unreachable();
}

}  // namespace sendal::shell
