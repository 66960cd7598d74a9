#include <gtest/gtest.h>

#include <string>

#include "config/enlace.h"
#include "repetir.h"

namespace sendal {
namespace {

const std::string U = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9";

std::string etiqueta_de(const std::string& enlace) {
  const auto nodo = analizar_enlace(enlace);
  if (!nodo) return "rechazado: " + texto(nodo.error());
  return nodo->label;
}

TEST(Etiqueta, SaleDelFragmentoDecodificadoYLimpio) {
  const std::string base = "vless://" + U + "@h:443?security=reality&pbk=k";
  struct Caso {
    std::string nombre;
    std::string fragmento;
    std::string esperada;
  };
  const Caso casos[] = {
      {"espacio codificado", "Mi%20nodo", "Mi nodo"},
      {"mas no es espacio", "a+b", "a+b"},
      {"byte invalido", "%FF", "\xEF\xBF\xBD"},
      {"almohadillas posteriores", "x#y", "x#y"},
      {"interrogacion", "a?b=c", "a?b=c"},
      {"solo controles", std::string("\x00\x01\x07", 3), "h:443"},
      {"controles codificados", "%00%1F%7F%C2%80%C2%9F", "h:443"},
      {"controles en medio", "a%0Ab\x7F" "c%C2%85d\te", "abcde"},
      {"vacio", "", "h:443"},
      {"formato y reemplazo se quedan", "%E2%80%AEx\xEF\xBF\xBD", "\xE2\x80\xAEx\xEF\xBF\xBD"},
      {"200 letras", std::string(200, 'z'), std::string(80, 'z')},
      {"80 caracteres no 80 bytes", repetir("\xC3\xA9", 100), repetir("\xC3\xA9", 80)},
      {"fuera del plano basico", repetir("%F0%9D%95%8F", 81), repetir("\xF0\x9D\x95\x8F", 80)},
      {"controles no cuentan", std::string(100'000, '\x01') + "nombre", "nombre"},
      {"multibyte cortado por el limite", std::string(79, 'a') + "%C3%A9%C3%A9", std::string(79, 'a') + "\xC3\xA9"},
  };
  for (const Caso& caso : casos) EXPECT_EQ(etiqueta_de(base + "#" + caso.fragmento), caso.esperada) << caso.nombre;
}

TEST(Etiqueta, ServidorYPuertoSinAcortar) {
  const std::string host(253, 'a');
  const std::string etiqueta = etiqueta_de("vless://" + U + "@" + host + ":+065535?security=reality&pbk=k");
  EXPECT_EQ(etiqueta, host + ":65535");
  EXPECT_EQ(etiqueta.size(), 259u);
}

}  // namespace
}  // namespace sendal
