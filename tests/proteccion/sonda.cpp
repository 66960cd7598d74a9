// Runs the kill-switch probe where the test put it (inside a network namespace of its own). With
// "crear", first creates the table with the real nft. Prints the flag; exits 3 if the table could not
// be made.

#include <iostream>
#include <string_view>

#include "comun/proceso.h"
#include "proteccion/protecciones.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "crear") {
    const auto fin = sendal::ejecutar({.ejecutable = "nft",
                                       .argumentos = {"add", "table", "inet", "sendal"},
                                       .salida = sendal::DestinoEstandar::Heredado,
                                       .error = sendal::DestinoEstandar::Heredado});
    if (!fin || !fin->exito()) return 3;
  }
  const auto protecciones = sendal::sondear_protecciones("nft", std::chrono::seconds(5));
  std::cout << (protecciones.killswitch_activo == true ? "true" : "false") << '\n';
  return 0;
}
