#include "shell/error_shell.h"

#include "comun/rellenar.h"

namespace sendal::shell {

std::string texto_error(const FalloShell& fallo) {
  switch (fallo.tipo) {
    case ErrorShell::SinPantalla: return rellenar("GTK no puede abrir la pantalla: {}", {fallo.detalle});
    case ErrorShell::DireccionNoPermitida:
      return rellenar("la direccion {} no se abre: solo se admiten direcciones http, https, mailto y tel",
                      {fallo.detalle});
    case ErrorShell::NavegadorNoAbre:
      return rellenar("no se puede abrir {} en el navegador del sistema: {}", {fallo.detalle, fallo.causa});
    case ErrorShell::OrigenAjeno:
      return rellenar("llamada rechazada: {} no es la pagina de la aplicacion", {fallo.detalle});
    case ErrorShell::MensajeInvalido: return "llamada rechazada: el mensaje no tiene la forma del puente";
    case ErrorShell::RespuestaIlegible:
      return rellenar("la respuesta del comando {} no es JSON valido", {fallo.detalle});
    case ErrorShell::ComandoInterrumpido:
      return rellenar("el comando {} se interrumpio: {}", {fallo.detalle, fallo.causa});
    case ErrorShell::SinHilo: return rellenar("no se puede crear el hilo de los comandos: {}", {fallo.detalle});
  }
  return {};
}

}  // namespace sendal::shell
