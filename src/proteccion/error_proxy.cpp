/*
 * Builds the message for a failure; the switch covers both enumerators, and any other value would
 * reach std::unreachable, which is undefined behaviour.
 */
#include "proteccion/error_proxy.h"

#include <utility>

#include "comun/rellenar.h"

namespace sendal {

std::string texto(const ErrorProxy& error) {
  switch (error.tipo) {
    case TipoErrorProxy::ConfiguracionRed: return rellenar("no se puede leer la configuracion de red: {}", {error.detalle});
    case TipoErrorProxy::GuardarAnterior: return rellenar("no se pudo guardar el estado anterior: {}", {error.detalle});
  }
  std::unreachable();
}

}  // namespace sendal
