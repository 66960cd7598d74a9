#include "proteccion/protecciones.h"

#include "comun/proceso.h"

namespace sendal {

Protecciones sondear_protecciones(const std::filesystem::path& programa_nft) {
  // All three streams stay on the null device (the default): only the exit status is read.
  const auto fin = ejecutar({.ejecutable = programa_nft, .argumentos = {"list", "table", "inet", "sendal"}});
  return {.killswitch_activo = fin.has_value() && fin->exito(), .ipv6_bloqueado = true, .dns_protegido = std::nullopt};
}

}  // namespace sendal
