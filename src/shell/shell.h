#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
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
  // The directory of the module WebKit loads into each page process (extension_pagina.cpp); none: the
  // page's process runs without it.
  std::optional<std::filesystem::path> modulo_pagina;
};

// What the start-up hook gives the shell: the command registry, or why the application must not start.
using Preparacion = std::expected<RegistroComandos, std::string>;

// Builds the window and runs the event loop until the window is closed. When the application already
// runs in this desktop session, its window is brought to the front instead and this returns at once.
// `preparar` runs once, before the window is built and the page can call any command, and returns the
// command registry. Commands run off the window's thread; once it closes, the registry's closing hooks
// run, the commands still running are waited for and the registry goes. Returns success when the window
// was closed or handed over, or the description of why the shell could not be built.
[[nodiscard]] std::expected<void, std::string> ejecutar(const ConfiguracionShell& configuracion,
                                                        std::function<Preparacion()> preparar);

}  // namespace sendal::shell
