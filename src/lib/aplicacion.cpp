#include "lib/aplicacion.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "ajustes.h"
#include "lib/comandos.h"
#include "lib/directorio_datos.h"
#include "lib/preparar_aplicacion.h"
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
  };
}

}  // namespace

void ejecutar_aplicacion() {
  const auto resultado = shell::ejecutar(configuracion_shell(), [] {
    return registro_de_comandos(preparar_aplicacion(directorio_datos(std::getenv), localizar_nucleo()));
  });
  if (!resultado) {
    std::cerr << "no se pudo arrancar la aplicacion: " << resultado.error() << '\n';
    std::exit(101);
  }
  std::exit(0);
}

}  // namespace sendal
