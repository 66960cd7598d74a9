/*
 * Sends commands to the registry by name and JSON argument text, and compares the whole answer, or
 * the error text, exactly. The fixture builds the registry on a state with paths under /nada and a
 * test proxy backend, since what is asked here needs no core and no saved files.
 */
#include "lib/comandos.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ajustes.h"
#include "apoyo/proxy_de_prueba.h"

namespace sendal {
namespace {

class Comandos : public ::testing::Test {
 protected:
  shell::RegistroComandos registro_ = registro_de_comandos(std::make_shared<EstadoAplicacion>(
      "/nada/xray", "/nada/config.json", "/nada/proxy_anterior.json", std::make_unique<prueba::ProxyDePrueba>()));
};

TEST_F(Comandos, InfoPrivacidadEsLaDivulgacionCompactaEnOrdenDeClaves) {
  const char* esperado =
      R"({"conexiones_salientes":["el tunel VPN al nodo elegido","el catalogo de nodos, solo si lo pides",)"
      R"("la URL de donacion, solo al pulsarla","la comprobacion de actualizacion"],)"
      R"("registro_de_accesos_del_nucleo":"desactivado","sin_anuncios":true,"sin_cuentas":true,)"
      R"("sin_telemetria":true})";
  // The second call shows that answering once does not change the next answer.
  for (int llamada = 0; llamada < 2; ++llamada) EXPECT_EQ(registro_.despachar("info_privacidad", "{}"), esperado);
}

TEST_F(Comandos, UrlDonacionEsUnTextoJson) {
  EXPECT_EQ(registro_.despachar("url_donacion", "{}"), "\"" + std::string(ajustes::URL_DONACION) + "\"");
}

// Capitals, a trailing space and an empty name all miss, and the refusal quotes the name as
// received.
TEST_F(Comandos, LosNombresSeComparanExactos) {
  for (const char* nombre : {"Estado", "URL_DONACION", "info_privacidad ", ""}) {
    EXPECT_EQ(registro_.despachar(nombre, "{}"), std::unexpected("Command " + std::string(nombre) + " not found"));
  }
}

TEST_F(Comandos, ValidarEnlaceDevuelveElNodoOElTextoDelRechazo) {
  const std::string enlace =
      "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@h.example:443?security=reality&pbk=k&type=grpc#Mi%20nodo";
  // Fields the link leaves out still appear: fingerprint is chrome, grpc_service is GunService,
  // and sni, short_id and flow are empty.
  EXPECT_EQ(registro_.despachar("validar_enlace", nlohmann::json({{"enlace", enlace}}).dump()),
            R"({"uuid":"3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9","host":"h.example","port":443,"sni":"",)"
            R"("public_key":"k","short_id":"","fingerprint":"chrome","flow":"","transport":"grpc",)"
            R"("grpc_service":"GunService","label":"Mi nodo"})");
  EXPECT_EQ(registro_.despachar("validar_enlace", R"({"enlace":" VLESS://x"})"),
            std::unexpected(std::string("el enlace no empieza por vless://")));
}

}  // namespace
}  // namespace sendal
