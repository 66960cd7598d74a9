#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/configuracion.h"
#include "nodo_muestra.h"

namespace sendal {
namespace {

std::string leer_fixture(const std::string& nombre) {
  std::ifstream archivo(std::string(SENDAL_DIR_PRUEBAS) + "/fixtures/" + nombre, std::ios::binary);
  EXPECT_TRUE(archivo.good()) << nombre;
  return {std::istreambuf_iterator<char>(archivo), {}};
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
  EXPECT_EQ(serializar_configuracion(construir_configuracion(prueba::nodo_muestra())), leer_fixture("config_tcp.json"));
}

TEST(Configuracion, DocumentoGrpcByteAByte) {
  EXPECT_EQ(serializar_configuracion(construir_configuracion(nodo_grpc())), leer_fixture("config_grpc.json"));
}

TEST(Configuracion, LaEtiquetaNuncaSeEscribe) {
  Nodo otro = prueba::nodo_muestra();
  otro.label = "otra \"etiqueta\" \xE2\x80\xAE";
  EXPECT_EQ(serializar_configuracion(construir_configuracion(otro)),
            serializar_configuracion(construir_configuracion(prueba::nodo_muestra())));
}

TEST(Configuracion, PuertosLocalesFijos) {
  EXPECT_EQ(PUERTO_SOCKS, 10808);
  EXPECT_EQ(PUERTO_HTTP, 10809);
  EXPECT_EQ(PUERTO_API, 10810);
}

TEST(Configuracion, ValoresInvalidosNoLanzan) {
  Nodo raro = prueba::nodo_muestra();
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
