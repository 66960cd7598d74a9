/*
 * Builds the proxy core's JSON document from one node and writes it as text. Inbounds and routing
 * are the same for every node; only the outbounds read it, and its fields are copied in without a
 * check. The sections refer to each other by tag: the rules in enrutado name tags set in entradas,
 * salidas and the api section, so a renamed tag must change in all of them.
 */
#include "config/configuracion.h"

#include "comun/escribir_json.h"

namespace sendal {
namespace {

using nlohmann::json;

constexpr std::string_view LOOPBACK = "127.0.0.1";

json olfateo() {
  return {{"destOverride", json::array({"http", "tls"})}, {"enabled", true}};
}

json entradas() {
  return json::array({
      {
          {"listen", LOOPBACK},
          {"port", PUERTO_API},
          {"protocol", "dokodemo-door"},
          {"settings", {{"address", LOOPBACK}}},
          {"tag", "api"},
      },
      {
          {"listen", LOOPBACK},
          {"port", PUERTO_SOCKS},
          {"protocol", "socks"},
          {"settings", {{"auth", "noauth"}, {"udp", true}}},
          {"sniffing", olfateo()},
          {"tag", "socks"},
      },
      {
          {"listen", LOOPBACK},
          {"port", PUERTO_HTTP},
          {"protocol", "http"},
          {"sniffing", olfateo()},
          {"tag", "http"},
      },
  });
}

json transporte(const Nodo& nodo) {
  const bool es_grpc = nodo.transport == "grpc";
  // A transport other than exactly "grpc", the empty string included, is written as "tcp", and
  // grpc_service is then left out.
  json ajustes = {
      {"network", es_grpc ? "grpc" : "tcp"},
      {"realitySettings",
       {
           {"fingerprint", nodo.fingerprint},
           {"publicKey", nodo.public_key},
           {"serverName", nodo.sni},
           {"shortId", nodo.short_id},
           {"spiderX", "/"},
       }},
      {"security", "reality"},
  };
  if (es_grpc) {
    ajustes["grpcSettings"] = {
        {"health_check_timeout", 20},
        {"idle_timeout", 60},
        {"multiMode", true},
        {"serviceName", nodo.grpc_service},
    };
  }
  return ajustes;
}

json salidas(const Nodo& nodo) {
  const json usuario = {{"encryption", "none"}, {"flow", nodo.flow}, {"id", nodo.uuid}};
  // The format takes lists of servers and users, so the single one of each is wrapped in an array.
  const json servidor = {{"address", nodo.host}, {"port", nodo.port}, {"users", json::array({usuario})}};
  // The core sends traffic that no rule matches to the first outbound, so "proxy" has to stay
  // first.
  return json::array({
      {
          {"protocol", "vless"},
          {"settings", {{"vnext", json::array({servidor})}}},
          {"streamSettings", transporte(nodo)},
          {"tag", "proxy"},
      },
      {{"protocol", "freedom"}, {"tag", "directo"}},
      {{"protocol", "blackhole"}, {"tag", "bloqueado"}},
  });
}

json enrutado() {
  return {
      {"domainStrategy", "AsIs"},
      {"rules", json::array({
                    {{"inboundTag", json::array({"api"})}, {"outboundTag", "api"}, {"type", "field"}},
                    {{"ip", json::array({"geoip:private", "127.0.0.0/8", "::1/128"})},
                     {"outboundTag", "directo"},
                     {"type", "field"}},
                    {{"ip", json::array({"::/0"})}, {"outboundTag", "bloqueado"}, {"type", "field"}},
                    {{"network", "tcp,udp"}, {"outboundTag", "proxy"}, {"type", "field"}},
                })},
  };
}

}  // namespace

// Traffic counters need three parts together: the "stats" object, even empty, turns counting on,
// the policy flags choose the totals, and StatsService lets them be read through the api inbound.
json construir_configuracion(const Nodo& nodo) {
  return {
      {"api", {{"services", json::array({"StatsService"})}, {"tag", "api"}}},
      {"dns", {{"queryStrategy", "UseIPv4"}, {"servers", json::array({"1.1.1.1", "8.8.8.8"})}}},
      {"inbounds", entradas()},
      {"log", {{"access", "none"}, {"loglevel", "warning"}}},
      {"outbounds", salidas(nodo)},
      {"policy",
       {{"system",
         {
             {"statsInboundDownlink", true},
             {"statsInboundUplink", true},
             {"statsOutboundDownlink", true},
             {"statsOutboundUplink", true},
         }}}},
      {"routing", enrutado()},
      {"stats", json::object()},
  };
}

std::string serializar_configuracion(const json& documento) {
  return escribir_arbol(documento, Sangria::DosEspacios);
}

}  // namespace sendal
