/*
 * Builds a fixed disclosure as a JSON tree and serialises it; nlohmann::json sorts object keys, so
 * assignment order does not matter.
 */
#include "lib/privacidad.h"

#include <nlohmann/json.hpp>

#include "comun/escribir_json.h"

namespace sendal {

std::string info_privacidad() {
  nlohmann::json divulgacion = nlohmann::json::object();
  divulgacion["sin_telemetria"] = true;
  divulgacion["sin_cuentas"] = true;
  divulgacion["sin_anuncios"] = true;
  divulgacion["registro_de_accesos_del_nucleo"] = "desactivado";
  // Plain strings in braces become a JSON array, not an object.
  divulgacion["conexiones_salientes"] = {
      "el tunel VPN al nodo elegido",
      "el catalogo de nodos, solo si lo pides",
      "la URL de donacion, solo al pulsarla",
      "la comprobacion de actualizacion",
  };
  return escribir_arbol(divulgacion);
}

}  // namespace sendal
