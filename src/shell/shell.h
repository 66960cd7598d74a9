#pragma once

#include <expected>
#include <functional>
#include <string>

#include "shell/registro_comandos.h"

namespace sendal::shell {

struct ConfiguracionVentana {
  std::string etiqueta;
  std::string titulo;
  int ancho, alto;                // inner size at creation, in logical pixels
  int ancho_minimo, alto_minimo;  // the window never gets smaller than this
  std::string pagina;             // the page file shown first
  std::string fondo;              // the page's background colour (CSS), shown until the page paints
};

struct ConfiguracionShell {
  std::string identificador;       // application id: program name and window class
  std::string nombre;              // the name desktops show for the application
  std::string politica_contenido;  // Content-Security-Policy sent with every page file
  ConfiguracionVentana ventana;
};

// Builds the window and runs the event loop until the window is closed. `preparar` runs once, after the
// window exists and before the page can call any command, and returns the command registry. Commands run
// off the window's thread; once it closes, the registry's closing hooks run, the commands still running
// are waited for and the registry goes. Returns success when the window was closed, or the description
// of why the shell could not be built.
[[nodiscard]] std::expected<void, std::string> ejecutar(const ConfiguracionShell& configuracion,
                                                        std::function<RegistroComandos()> preparar);

}  // namespace sendal::shell
