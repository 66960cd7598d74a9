#include <gtest/gtest.h>

#include <string>

#include "config/enlace.h"
#include "nodo_muestra.h"
#include "repetir.h"

namespace sendal {
namespace {

const std::string U = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9";
const std::string BASE = "vless://" + U + "@h:443?security=reality&pbk=k";

// The node of BASE; each case states how its link changes it.
Nodo nodo_base() {
  return Nodo{.uuid = U, .host = "h", .port = 443, .sni = "", .public_key = "k", .short_id = "",
              .fingerprint = "chrome", .flow = "", .transport = "tcp", .grpc_service = "", .label = "h:443"};
}

struct Caso {
  std::string nombre;
  std::string entrada;
  void (*ajustar)(Nodo&);
};

void sin_cambios(Nodo&) {}

void comprobar(const Caso& caso) {
  const auto resultado = analizar_enlace(caso.entrada);
  ASSERT_TRUE(resultado.has_value()) << caso.nombre << ": " << texto(resultado.error());
  Nodo esperado = nodo_base();
  caso.ajustar(esperado);
  EXPECT_EQ(nodo_a_json(*resultado), nodo_a_json(esperado)) << caso.nombre;
}

TEST(EnlaceAceptado, EnlaceCompletoDaTodosLosCampos) {
  const std::string enlace =
      "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@104.21.112.117:443"
      "?encryption=none&flow=xtls-rprx-vision&security=reality&sni=www.digicert.com&fp=chrome"
      "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&sid=5f0c93d6e2a84c1d&type=tcp#Prueba";
  const auto resultado = analizar_enlace(enlace);
  ASSERT_TRUE(resultado.has_value()) << texto(resultado.error());
  EXPECT_EQ(*resultado, prueba::nodo_muestra());
}

TEST(EnlaceAceptado, FormaDelEnlace) {
  const Caso casos[] = {
      {"minimo", BASE, sin_cambios},
      {"espacios unicode alrededor", " \t\n\xC2\xA0\xE3\x80\x80" + BASE + "\xE2\x80\xA8\xE2\x80\x8A\r\n", sin_cambios},
      {"usuario en mayusculas", "vless://3F9E61D2-C4B8-4A07-9E15-D06C28A7B4E9@h:443?security=reality&pbk=k",
       [](Nodo& n) { n.uuid = "3F9E61D2-C4B8-4A07-9E15-D06C28A7B4E9"; }},
      {"puerto con mas", "vless://" + U + "@h:+443?security=reality&pbk=k", sin_cambios},
      {"puerto con ceros", "vless://" + U + "@h:00443?security=reality&pbk=k", sin_cambios},
      {"puerto con muchos ceros", "vless://" + U + "@h:" + std::string(1000, '0') + "443?security=reality&pbk=k",
       sin_cambios},
      {"puerto maximo", "vless://" + U + "@h:65535?security=reality&pbk=k",
       [](Nodo& n) {
         n.port = 65535;
         n.label = "h:65535";
       }},
      {"ipv4 y guiones bajos", "vless://" + U + "@a_b-c.9:1?security=reality&pbk=k",
       [](Nodo& n) {
         n.host = "a_b-c.9";
         n.port = 1;
         n.label = "a_b-c.9:1";
       }},
  };
  for (const Caso& caso : casos) comprobar(caso);
}

TEST(EnlaceAceptado, ValoresDeLaConsulta) {
  const Caso casos[] = {
      {"claves sin distinguir mayusculas", "vless://" + U + "@h:443?SECURITY=reality&Pbk=k&SNI=a.b&SiD=AB",
       [](Nodo& n) {
         n.sni = "a.b";
         n.short_id = "AB";
       }},
      {"gana la primera aparicion", BASE + "&pbk=otra&sid=01&sid=02", [](Nodo& n) { n.short_id = "01"; }},
      {"valores decodificados", BASE + "&security=x&fp=fire%66ox&sni=%61.b",
       [](Nodo& n) {
         n.fingerprint = "firefox";
         n.sni = "a.b";
       }},
      {"reality codificado", "vless://" + U + "@h:443?security=%72eality&pbk=k", sin_cambios},
      {"igual final codificado en pbk", "vless://" + U + "@h:443?security=reality&pbk=abc%3D",
       [](Nodo& n) { n.public_key = "abc="; }},
      {"iguales posteriores quedan en el valor", "vless://" + U + "@h:443?security=reality&pbk=ab==",
       [](Nodo& n) { n.public_key = "ab=="; }},
      {"piezas sin clave se saltan", "vless://" + U + "@h:443?=x&&sin_igual&security=reality&pbk=k", sin_cambios},
      {"piezas 31 y 32 todavia cuentan",
       "vless://" + U + "@h:443?" + std::string(30, '&') + "security=reality&pbk=k", sin_cambios},
      {"claves desconocidas se ignoran", BASE + "&encryption=none&headerType=none&spx=%2F", sin_cambios},
      {"sni vacio", BASE + "&sni=", sin_cambios},
      {"sni de 253", BASE + "&sni=" + std::string(253, 'a'), [](Nodo& n) { n.sni = std::string(253, 'a'); }},
      {"sni largo escrito pero corto decodificado", BASE + "&sni=" + repetir("%61", 253),
       [](Nodo& n) { n.sni = std::string(253, 'a'); }},
      {"pbk de 128", "vless://" + U + "@h:443?security=reality&pbk=" + std::string(128, 'Z'),
       [](Nodo& n) { n.public_key = std::string(128, 'Z'); }},
      {"sid de 32", BASE + "&sid=" + std::string(32, 'F'), [](Nodo& n) { n.short_id = std::string(32, 'F'); }},
      {"flujo vision", BASE + "&flow=xtls-rprx-vision", [](Nodo& n) { n.flow = "xtls-rprx-vision"; }},
      {"flujo en mayusculas se descarta", BASE + "&flow=XTLS-RPRX-VISION", sin_cambios},
      {"flujo desconocido se descarta", BASE + "&flow=xtls-rprx-direct", sin_cambios},
      {"huella con guion vuelve a chrome", BASE + "&fp=chrome-120", sin_cambios},
      {"huella vacia vuelve a chrome", BASE + "&fp=", sin_cambios},
      {"huella cualquiera", BASE + "&fp=firefox", [](Nodo& n) { n.fingerprint = "firefox"; }},
      {"tipo desconocido es tcp", BASE + "&type=GRPC&serviceName=s", sin_cambios},
      {"tcp ignora el servicio", BASE + "&type=tcp&serviceName=my.svc", sin_cambios},
  };
  for (const Caso& caso : casos) comprobar(caso);
}

TEST(EnlaceAceptado, ValoresPorDefectoDeGrpc) {
  const auto grpc = [](Nodo& n) {
    n.transport = "grpc";
    n.grpc_service = "GunService";
  };
  const Caso casos[] = {
      {"sin servicio", BASE + "&type=grpc", grpc},
      {"servicio propio", BASE + "&type=grpc&serviceName=my.svc",
       [](Nodo& n) {
         n.transport = "grpc";
         n.grpc_service = "my.svc";
       }},
      {"clave en minusculas", BASE + "&type=grpc&servicename=x_1", [](Nodo& n) {
         n.transport = "grpc";
         n.grpc_service = "x_1";
       }},
      {"servicio con barra", BASE + "&type=grpc&serviceName=a/b", grpc},
      {"servicio vacio", BASE + "&type=grpc&serviceName=", grpc},
      {"servicio de 254", BASE + "&type=grpc&serviceName=" + std::string(254, 'a'), grpc},
      {"grpc no lleva flujo", BASE + "&flow=xtls-rprx-vision&type=grpc", grpc},
  };
  for (const Caso& caso : casos) comprobar(caso);
}

}  // namespace
}  // namespace sendal
