// Starts the core the way the program does and then only waits, so a test can kill this program and
// watch what becomes of the core. Arguments: the core executable and the config.json path. Prints the
// core's pid on one line once it runs; exits 1 if the start fails.

#include <unistd.h>

#include <iostream>

#include "config/configuracion.h"
#include "xray_manager/nucleo.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  sendal::ConexionNucleo conexion;
  const sendal::Nodo nodo({.host = "192.0.2.1", .port = 443, .transport = "tcp"});
  const auto arrancado =
      sendal::iniciar_nucleo(conexion, {.nucleo = argv[1], .config = argv[2]}, sendal::construir_configuracion(nodo));
  if (!arrancado) {
    std::cerr << sendal::texto(arrancado.error()) << '\n';
    return 1;
  }
  std::cout << (*conexion.proceso_nucleo.bloquear())->pid() << std::endl;
  while (true) ::pause();
}
