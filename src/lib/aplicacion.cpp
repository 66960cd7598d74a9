/*
 * Starts the application: describes the window, hands the shell a function that prepares the state
 * and registers the commands, and turns the outcome into the exit code of the process.
 */
#include "lib/aplicacion.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "ajustes.h"
#include "lib/comandos.h"
#include "lib/directorio_datos.h"
#include "lib/directorio_pagina_web.h"
#include "lib/preparar_aplicacion.h"
#include "lib/proxy_elegido.h"
#include "shell/shell.h"
#include "xray_manager/localizar_nucleo.h"

namespace sendal {
namespace {

shell::ConfiguracionShell configuracion_shell() {
  return {
      .identificador = std::string(ajustes::IDENTIFICADOR),
      .nombre = std::string(ajustes::NOMBRE),
      .politica_contenido = std::string(ajustes::POLITICA_CONTENIDO),
      .ventana = {.etiqueta = "main",
                  .titulo = "Sendal",
                  .ancho = 640,
                  .alto = 780,
                  .ancho_minimo = 520,
                  .alto_minimo = 620,
                  .pagina = "index.html",
                  // The page's --fondo (ui/styles.css): the window is never lighter than the page it waits for.
                  .fondo = "#05080D"},
      .modulo_pagina = directorio_pagina_web(),
  };
}

}  // namespace

void ejecutar_aplicacion() {
  // A failed preparation is returned as the error of this function, not thrown, and no commands
  // are registered. On success the state moves into the registry, whose commands share it.
  const auto resultado = shell::ejecutar(configuracion_shell(), []() -> std::expected<shell::RegistroComandos, std::string> {
    auto estado = preparar_aplicacion(directorio_datos(std::getenv), localizar_nucleo(), proxy_elegido(std::getenv));
    if (!estado) return std::unexpected(estado.error());
    return registro_de_comandos(std::move(*estado));
  });
  if (!resultado) {
    std::cerr << "no se pudo arrancar la aplicacion: " << resultado.error() << '\n';
    std::exit(101);
  }
  // std::exit does not return, which [[noreturn]] requires; it destroys static objects but not the
  // locals of this function.
  std::exit(0);
}

}  // namespace sendal
