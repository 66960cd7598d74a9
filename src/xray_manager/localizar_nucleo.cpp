/*
 * Appends the core's name to the program's directory, when that can be read.
 */
#include "xray_manager/localizar_nucleo.h"

#include "comun/directorio_programa.h"

namespace sendal {

std::filesystem::path localizar_nucleo() {
  const auto directorio = directorio_programa();
  if (!directorio) return "xray";
  return *directorio / "xray";
}

}  // namespace sendal
