/*
 * Turns a failed catalog download into the Spanish sentence shown to the user. Two kinds fill
 * their details into the `{}` gaps in order; the other two are fixed text.
 */
#include "catalog/error_catalogo.h"

#include <utility>

#include "comun/rellenar.h"

namespace sendal {

std::string texto(const ErrorCatalogo& error) {
  switch (error.tipo) {
    case TipoErrorCatalogo::SinEspejo:
      return "no se pudo alcanzar ningun espejo";
    case TipoErrorCatalogo::SinFirma:
      return "el catalogo no esta firmado por quien deberia; se descarta";
    case TipoErrorCatalogo::Ilegible:
      return rellenar("el catalogo no se puede leer: {}", {error.descripcion});
    case TipoErrorCatalogo::Retroceso:
      return rellenar("nos ofrecen la version {} cuando ya teniamos la {}",
                      {std::to_string(error.ofrecida), std::to_string(error.ultima)});
  }
  // Every enumerator returns above, so a `tipo` cast from any other number would be undefined
  // behaviour here.
  std::unreachable();
}

}  // namespace sendal
