/*
 * Builds the fixed hostile inputs of the suite: links spoiled in one place each, and extreme
 * strings. Most spoiled links come from swapping one piece of the valid sample, so that the rest
 * of the link gives no other cause for refusal.
 */
#include "autoprueba/datos.h"

namespace sendal {
namespace {

// The sample with its one occurrence of `pieza` replaced.
std::string muestra_con(std::string_view pieza, std::string_view nueva) {
  std::string enlace(ENLACE_DE_MUESTRA);
  // `pieza` must occur in the sample: otherwise find gives npos and replace throws
  // std::out_of_range.
  enlace.replace(enlace.find(pieza), pieza.size(), nueva);
  return enlace;
}

std::string unir(std::string_view a, std::string_view b) { return std::string(a).append(b); }

}  // namespace

std::vector<EnlaceManipulado> enlaces_manipulados() {
  // Percent-decoded, the sni value reads a","x":"b, which pasted raw into JSON would close the
  // string and add a member.
  return {
      {"no es vless", "https://example.com/"},
      {"uuid falso", muestra_con(USUARIO_DE_MUESTRA, "no-uuid")},
      {"sin reality", muestra_con("security=reality", "security=tls")},
      {"inyeccion por sni", muestra_con(unir("sni=", NOMBRE_SERVIDOR_DE_MUESTRA), "sni=a%22%2C%22x%22%3A%22b")},
      {"salto de linea en host", muestra_con(SERVIDOR_DE_MUESTRA, "198.51.100.7%0Amalo")},
      {"sin clave publica", muestra_con(unir("pbk=", CLAVE_DE_MUESTRA), "pbk=")},
  };
}

// The benchmarks pick these by index, so order and count matter.
std::vector<std::string> entradas_extremas() {
  std::string consulta_enorme;
  for (int i = 0; i < 50'000; ++i) consulta_enorme += "a=b&";
  const std::string prefijo_usuario = unir("vless://", USUARIO_DE_MUESTRA);
  return {
      "",
      "vless://",
      "vless://@",
      "vless://@:0",
      "vless://" + std::string(100'000, 'f') + "@a:1",
      "vless://x@" + std::string(100'000, 'a') + ":443",
      prefijo_usuario + "@h:443?" + consulta_enorme,
      prefijo_usuario + "@h:443?security=reality&pbk=k#" + std::string("\x00\x01\x07", 3),
  };
}

}  // namespace sendal
