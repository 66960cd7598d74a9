/*
 * Words each kind of core start failure as one line of text, filled from the error's detail or
 * from how the process ended.
 */
#include "xray_manager/error_nucleo.h"

#include <utility>

#include "comun/rellenar.h"

namespace sendal {

std::string texto(const ErrorNucleo& error) {
  switch (error.tipo) {
    case TipoErrorNucleo::NoEncontrado: return rellenar("no se encuentra el nucleo en {}", {error.detalle});
    case TipoErrorNucleo::NoArranca: return rellenar("el nucleo no arranca: {}", {error.detalle});
    case TipoErrorNucleo::EscribirConfiguracion:
      return rellenar("no se pudo escribir la configuracion: {}", {error.detalle});
    case TipoErrorNucleo::MurioAlArrancar: {
      // An exit code wins over a signal: code 1 reads "codigo 1", while no code and signal 9 reads
      // "codigo senal 9".
      const auto codigo = error.fin.codigo ? std::to_string(*error.fin.codigo)
                                           : rellenar("senal {}", {std::to_string(error.fin.senal)});
      return rellenar("el nucleo murio nada mas arrancar (codigo {})", {codigo});
    }
  }
  std::unreachable();
}

}  // namespace sendal
