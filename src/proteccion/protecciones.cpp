#include "proteccion/protecciones.h"

#include "comun/proceso.h"

namespace sendal {

Protecciones sondear_protecciones(const std::filesystem::path& programa_nft, std::chrono::milliseconds plazo) {
  // All three streams stay on the null device (the default): only the exit status is read.
  const auto fin = ejecutar_hasta({.ejecutable = programa_nft, .argumentos = {"list", "table", "inet", "sendal"}},
                                  std::chrono::steady_clock::now() + plazo);
  return {.killswitch_activo = fin.has_value() && fin->has_value() && (*fin)->exito(),
          .ipv6_bloqueado = true,
          .dns_protegido = std::nullopt};
}

}  // namespace sendal
