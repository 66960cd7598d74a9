/*
 * Runs the self-test when asked, turning its result into exit status 0 or 1; otherwise starts the
 * application.
 */
#include <cstddef>
#include <iostream>
#include <span>

#include "autoprueba/autoprueba.h"
#include "lib/aplicacion.h"
#include "lib/modo.h"

int main(int argc, char** argv) {
  if (sendal::pide_autoprueba(std::span<const char* const>(argv, static_cast<std::size_t>(argc)))) {
    return sendal::autoprueba(std::cout) == 0 ? 0 : 1;
  }
  sendal::ejecutar_aplicacion();
}
