/*
 * Converts the saved proxy record to and from JSON; reading checks all three keys and their types
 * before building the record, so a partial one is never returned.
 */
#include "proteccion/estado_proxy.h"

#include <nlohmann/json.hpp>

#include "comun/escribir_json.h"
#include "comun/json_estricto.h"

namespace sendal {

std::optional<EstadoProxy> leer_estado_proxy(std::string_view texto) {
  const auto valor = leer_json_estricto(texto);
  if (!valor.is_object()) return std::nullopt;
  const auto activo = valor.find("activo");
  const auto servidor = valor.find("servidor");
  const auto excepciones = valor.find("excepciones");
  // Each end() test must come before its type test, since dereferencing a missing key's iterator
  // is invalid.
  if (activo == valor.end() || !activo->is_boolean() || servidor == valor.end() || !servidor->is_string() ||
      excepciones == valor.end() || !excepciones->is_string()) {
    return std::nullopt;
  }
  return EstadoProxy{activo->get<bool>(), servidor->get<std::string>(), excepciones->get<std::string>()};
}

std::string escribir_estado_proxy(const EstadoProxy& estado) {
  // ordered_json keeps insertion order, unlike nlohmann::json, which sorts keys.
  nlohmann::ordered_json objeto;
  objeto["activo"] = estado.activo;
  objeto["servidor"] = estado.servidor;
  objeto["excepciones"] = estado.excepciones;
  return escribir_registro(objeto);
}

}  // namespace sendal
