#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/configuracion.h"

namespace sendal {
namespace {

std::string leer_fixture(const std::string& nombre) {
  std::ifstream archivo(std::string(SENDAL_DIR_PRUEBAS) + "/fixtures/" + nombre, std::ios::binary);
  EXPECT_TRUE(archivo.good()) << nombre;
  return {std::istreambuf_iterator<char>(archivo), {}};
}

Nodo nodo_tcp() {
  return Nodo{.uuid = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9",
              .host = "104.21.112.117",
              .port = 443,
              .sni = "www.digicert.com",
              .public_key = "rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw",
              .short_id = "5f0c93d6e2a84c1d",
              .fingerprint = "chrome",
              .flow = "xtls-rprx-vision",
              .transport = "tcp",
              .grpc_service = "",
              .label = "Prueba"};
}

// No server name, no short id and no flow: all three are still written, as empty texts.
Nodo nodo_grpc() {
  return Nodo{.uuid = "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D",
              .host = "grpc.example.net",
              .port = 8443,
              .sni = "",
              .public_key = "Zx9-_=",
              .short_id = "",
              .fingerprint = "firefox",
              .flow = "",
              .transport = "grpc",
              .grpc_service = "my.svc",
              .label = "grpc.example.net:8443"};
}

TEST(Configuracion, DocumentoTcpByteAByte) {
  EXPECT_EQ(serializar_configuracion(construir_configuracion(nodo_tcp())), leer_fixture("config_tcp.json"));
}

TEST(Configuracion, DocumentoGrpcByteAByte) {
  EXPECT_EQ(serializar_configuracion(construir_configuracion(nodo_grpc())), leer_fixture("config_grpc.json"));
}

TEST(Configuracion, LaEtiquetaNuncaSeEscribe) {
  Nodo otro = nodo_tcp();
  otro.label = "otra \"etiqueta\" \xE2\x80\xAE";
  EXPECT_EQ(serializar_configuracion(construir_configuracion(otro)),
            serializar_configuracion(construir_configuracion(nodo_tcp())));
}

TEST(Configuracion, PuertosLocalesFijos) {
  EXPECT_EQ(PUERTO_SOCKS, 10808);
  EXPECT_EQ(PUERTO_HTTP, 10809);
  EXPECT_EQ(PUERTO_API, 10810);
}

TEST(Configuracion, ValoresInvalidosNoLanzan) {
  Nodo raro = nodo_tcp();
  raro.sni = "\xFF";
  EXPECT_NO_THROW((void)serializar_configuracion(construir_configuracion(raro)));
  EXPECT_NO_THROW((void)nodo_a_json(raro));
}

TEST(NodoJson, OnceMiembrosEnOrdenDeCampos) {
  Nodo nodo = nodo_grpc();
  nodo.label = "a\"b \xC3\xA9";
  EXPECT_EQ(nodo_a_json(nodo),
            R"({"uuid":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","host":"grpc.example.net","port":8443,"sni":"",)"
            R"("public_key":"Zx9-_=","short_id":"","fingerprint":"firefox","flow":"","transport":"grpc",)"
            R"("grpc_service":"my.svc","label":"a\"b )"
            "\xC3\xA9\"}");
}

}  // namespace
}  // namespace sendal
