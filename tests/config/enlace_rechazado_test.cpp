#include <gtest/gtest.h>

#include <string>

#include "config/enlace.h"
#include "repetir.h"

namespace sendal {
namespace {

const std::string U = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9";

std::string con_usuario(std::string_view servidor_y_resto) { return "vless://" + U + "@" + std::string(servidor_y_resto); }

// "n" pieces that are not keys the parser knows, each followed by "&".
std::string piezas_de_relleno(int n) {
  std::string relleno;
  for (int i = 0; i < n; ++i) relleno += "x" + std::to_string(i) + "=1&";
  return relleno;
}

constexpr ErrorEnlace NO_ES_VLESS{TipoErrorEnlace::NoEsVless};
constexpr ErrorEnlace FALTA_USUARIO{TipoErrorEnlace::FaltaUsuario};
constexpr ErrorEnlace FALTA_SERVIDOR{TipoErrorEnlace::FaltaServidor};
constexpr ErrorEnlace PUERTO_INVALIDO{TipoErrorEnlace::PuertoInvalido};
constexpr ErrorEnlace NO_ES_REALITY{TipoErrorEnlace::NoEsReality};
constexpr ErrorEnlace FALTA_CLAVE{TipoErrorEnlace::FaltaClavePublica};
constexpr ErrorEnlace DEMASIADO_LARGO{TipoErrorEnlace::ServidorDemasiadoLargo};
constexpr ErrorEnlace EN_SERVIDOR{TipoErrorEnlace::CaracterNoPermitido, CampoEnlace::Servidor};
constexpr ErrorEnlace EN_SNI{TipoErrorEnlace::CaracterNoPermitido, CampoEnlace::NombreDeServidor};
constexpr ErrorEnlace EN_CLAVE{TipoErrorEnlace::CaracterNoPermitido, CampoEnlace::ClavePublica};
constexpr ErrorEnlace EN_SID{TipoErrorEnlace::CaracterNoPermitido, CampoEnlace::IdentificadorCorto};

struct Caso {
  std::string nombre;
  std::string entrada;
  ErrorEnlace esperado;
};

// Each row breaks one rule; rows that break two show which rule is examined first.
TEST(EnlaceRechazado, CadaReglaDaSuErrorYLaPrimeraQueFallaDecide) {
  const std::string seguro = "?security=reality&pbk=k";
  const Caso casos[] = {
      {"vacio", "", NO_ES_VLESS},
      {"esquema en mayusculas", "VLESS://" + U + "@h:443" + seguro, NO_ES_VLESS},
      {"otro esquema", "https://example.com/", NO_ES_VLESS},
      {"espacio de ancho cero delante", "\xE2\x80\x8Bvless://" + U + "@h:443" + seguro, NO_ES_VLESS},
      {"solo el esquema", "vless://", FALTA_USUARIO},
      {"usuario vacio", "vless://@", FALTA_USUARIO},
      {"usuario antes que puerto", "vless://@:0", FALTA_USUARIO},
      {"usuario gigante", "vless://" + std::string(100'000, 'f') + "@a:1", FALTA_USUARIO},
      {"usuario sin guiones", "vless://3f9e61d2c4b84a079e15d06c28a7b4e9@h:443" + seguro, FALTA_USUARIO},
      {"usuario con g", "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4eg@h:443" + seguro, FALTA_USUARIO},
      {"grupos mal repartidos", "vless://3f9e61d2-c4b8-4a07-9e15d-06c28a7b4e9@h:443" + seguro, FALTA_USUARIO},
      {"seis grupos", "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9-0@h:443" + seguro, FALTA_USUARIO},
      {"arroba solo en la consulta", "vless://h:443?a=" + U + "@x", FALTA_USUARIO},
      {"usuario en la etiqueta", "vless://h:443#" + U + "@h:443", FALTA_USUARIO},
      {"sin dos puntos", con_usuario("host" + seguro), FALTA_SERVIDOR},
      {"servidor vacio", con_usuario(":443" + seguro), EN_SERVIDOR},
      {"ipv6 entre corchetes", con_usuario("[::1]:443" + seguro), EN_SERVIDOR},
      {"servidor antes que puerto", con_usuario("a b:0"), EN_SERVIDOR},
      {"segunda arroba", con_usuario("a@b:443" + seguro), EN_SERVIDOR},
      {"servidor nunca se decodifica", con_usuario("h%41:443" + seguro), EN_SERVIDOR},
      {"salto de linea codificado", con_usuario("1.2.3.4%0Amalo:443" + seguro), EN_SERVIDOR},
      {"servidor de 254", con_usuario(std::string(254, 'a') + ":443" + seguro), EN_SERVIDOR},
      {"servidor gigante", con_usuario(std::string(100'000, 'a') + ":443"), EN_SERVIDOR},
      {"puerto 0", con_usuario("h:0" + seguro), PUERTO_INVALIDO},
      {"puerto 65536", con_usuario("h:65536" + seguro), PUERTO_INVALIDO},
      {"puerto vacio", con_usuario("h:" + seguro), PUERTO_INVALIDO},
      {"solo signo mas", con_usuario("h:+" + seguro), PUERTO_INVALIDO},
      {"signo menos", con_usuario("h:-1" + seguro), PUERTO_INVALIDO},
      {"dos signos", con_usuario("h:++1" + seguro), PUERTO_INVALIDO},
      {"ruta tras el puerto", con_usuario("h:443/" + seguro), PUERTO_INVALIDO},
      {"desbordamiento", con_usuario("h:18446744073709551617" + seguro), PUERTO_INVALIDO},
      {"puerto antes que seguridad", con_usuario("h:0?security=tls"), PUERTO_INVALIDO},
      {"sin consulta", con_usuario("h:443"), NO_ES_REALITY},
      {"reality en mayusculas", con_usuario("h:443?security=REALITY&pbk=k"), NO_ES_REALITY},
      {"gana la primera seguridad", con_usuario("h:443?security=tls&security=reality&pbk=k"), NO_ES_REALITY},
      {"clave codificada no cuenta", con_usuario("h:443?%73ecurity=reality&pbk=k"), NO_ES_REALITY},
      {"seguridad en la pieza 33", con_usuario("h:443?" + piezas_de_relleno(32) + "security=reality&pbk=k"),
       NO_ES_REALITY},
      {"piezas vacias tambien cuentan", con_usuario("h:443?" + std::string(32, '&') + "security=reality&pbk=k"),
       NO_ES_REALITY},
      {"interrogacion dentro de la etiqueta", con_usuario("h:443#?security=reality&pbk=k"), NO_ES_REALITY},
      {"seguridad antes que sni", con_usuario("h:443?sni=" + std::string(300, 'a')), NO_ES_REALITY},
      {"almohadilla corta la consulta", con_usuario("h:443?security=reality#&pbk=k"), FALTA_CLAVE},
      {"pbk en la pieza 33", con_usuario("h:443?" + piezas_de_relleno(31) + "security=reality&pbk=k"), FALTA_CLAVE},
      {"sni de 254 bytes", con_usuario("h:443?security=reality&pbk=k&sni=" + std::string(254, 'a')), DEMASIADO_LARGO},
      {"largo antes que caracteres", con_usuario("h:443?security=reality&sni=" + std::string(254, '"')),
       DEMASIADO_LARGO},
      {"127 caracteres de dos bytes", con_usuario("h:443?security=reality&pbk=k&sni=" + repetir("\xC3\xA9", 127)),
       DEMASIADO_LARGO},
      {"127 caracteres de dos bytes codificados", con_usuario("h:443?security=reality&pbk=k&sni=" + repetir("%C3%A9", 127)),
       DEMASIADO_LARGO},
      {"85 bytes invalidos se miden reparados",
       con_usuario("h:443?security=reality&pbk=k&sni=" + std::string(85, '\xFF')), DEMASIADO_LARGO},
      {"inyeccion por sni", con_usuario("h:443?security=reality&sni=a%22%2C%22x%22%3A%22b&pbk=k"), EN_SNI},
      {"sni antes que pbk", con_usuario("h:443?security=reality&sni=a/b"), EN_SNI},
      {"sni con espacio", con_usuario("h:443?security=reality&sni=a%20b&pbk=k"), EN_SNI},
      {"sin pbk", con_usuario("h:443?security=reality"), FALTA_CLAVE},
      {"pbk vacia", con_usuario("h:443?security=reality&pbk="), FALTA_CLAVE},
      {"pbk vacia gana a otra posterior", con_usuario("h:443?security=reality&pbk=&pbk=k"), FALTA_CLAVE},
      {"pbk de 129", con_usuario("h:443?security=reality&pbk=" + std::string(129, 'k')), EN_CLAVE},
      {"pbk con mas", con_usuario("h:443?security=reality&pbk=ab+c"), EN_CLAVE},
      {"pbk con barra", con_usuario("h:443?security=reality&pbk=ab/c"), EN_CLAVE},
      {"pbk con comilla codificada", con_usuario("h:443?security=reality&pbk=a%22"), EN_CLAVE},
      {"pbk antes que sid", con_usuario("h:443?security=reality&pbk=a.b&sid=zz"), EN_CLAVE},
      {"sid de 33", con_usuario("h:443?security=reality&pbk=k&sid=" + std::string(33, 'a')), EN_SID},
      {"sid con g", con_usuario("h:443?security=reality&pbk=k&sid=abg"), EN_SID},
      {"sid con llave", con_usuario("h:443?security=reality&pbk=k&sid=%7B"), EN_SID},
      {"espacio interior no se recorta", con_usuario("h:443?security=reality&pbk=k &sid=1"), EN_CLAVE},
  };
  for (const Caso& caso : casos) {
    const auto resultado = analizar_enlace(caso.entrada);
    ASSERT_FALSE(resultado.has_value()) << caso.nombre;
    EXPECT_EQ(resultado.error(), caso.esperado) << caso.nombre << ": " << texto(resultado.error());
  }
}

TEST(EnlaceRechazado, CadaErrorTieneSuMensaje) {
  const std::pair<ErrorEnlace, std::string> casos[] = {
      {NO_ES_VLESS, "el enlace no empieza por vless://"},
      {FALTA_USUARIO, "falta el identificador de usuario"},
      {FALTA_SERVIDOR, "falta el servidor"},
      {PUERTO_INVALIDO, "puerto invalido"},
      {NO_ES_REALITY, "el enlace no usa Reality"},
      {FALTA_CLAVE, "falta la clave publica del servidor"},
      {DEMASIADO_LARGO, "el nombre de servidor es absurdamente largo"},
      {EN_SERVIDOR, "caracter no permitido en el servidor"},
      {EN_SNI, "caracter no permitido en el nombre de servidor"},
      {EN_CLAVE, "caracter no permitido en la clave publica"},
      {EN_SID, "caracter no permitido en el identificador corto"},
  };
  for (const auto& [error, mensaje] : casos) EXPECT_EQ(texto(error), mensaje);
}

}  // namespace
}  // namespace sendal
