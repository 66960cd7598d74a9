/*
 * Copies a state snapshot field by field into a JSON object and hands it to the shared record
 * writer; the order of the assignments is the order of the keys in the text.
 */
#include "xray_manager/estado.h"

#include <nlohmann/json.hpp>

#include "comun/escribir_json.h"

namespace sendal {
namespace {

// Tests whether a value is present, not the value itself: an optional holding 0 or false is
// written as 0 or false.
template <class T>
nlohmann::ordered_json o_nulo(const std::optional<T>& valor) {
  return valor ? nlohmann::ordered_json(*valor) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string estado_a_json(const Estado& estado) {
  // Must stay ordered_json, since plain nlohmann::json sorts its keys by name.
  nlohmann::ordered_json objeto;
  objeto["conectado"] = estado.conectado;
  objeto["nodo"] = o_nulo(estado.nodo);
  objeto["puerto_socks"] = estado.puerto_socks;
  objeto["puerto_http"] = estado.puerto_http;
  objeto["duracion_s"] = o_nulo(estado.duracion_s);
  objeto["inicio_unix"] = o_nulo(estado.inicio_unix);
  objeto["subida_bytes"] = estado.subida_bytes;
  objeto["bajada_bytes"] = estado.bajada_bytes;
  objeto["subida_bps"] = estado.subida_bps;
  objeto["bajada_bps"] = estado.bajada_bps;
  objeto["killswitch_activo"] = o_nulo(estado.protecciones.killswitch_activo);
  objeto["ipv6_bloqueado"] = o_nulo(estado.protecciones.ipv6_bloqueado);
  objeto["dns_protegido"] = o_nulo(estado.protecciones.dns_protegido);
  return escribir_registro(objeto);
}

}  // namespace sendal
