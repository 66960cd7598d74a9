/*
 * Checks a strict base64 decoder and the signature verifier built around base64 text. One table
 * pins which strings decode. A second signs a document with fixture keys and then varies one
 * ingredient at a time: the document, the signature's text or bytes, the scheme or the key. The
 * last part replays the Wycheproof JSON vectors through the same verifier, turning hex into bytes
 * and then base64, and checks both each verdict and the totals.
 */
#include "catalog/firma.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "catalog/base64_estricto.h"
#include "firmante.h"

namespace sendal {
namespace {

using prueba::Esquema;
using prueba::Firmante;
using prueba::base64;

const std::filesystem::path FIXTURES = std::filesystem::path(SENDAL_DIR_PRUEBAS) / "fixtures";

// Goes by the view's length, so embedded NUL bytes survive, and a negative char becomes its byte
// value, 0xE1 staying 225.
std::vector<unsigned char> bytes(std::string_view texto) { return {texto.begin(), texto.end()}; }

TEST(Base64Estricto, SoloLaFormaCanonica) {
  struct Caso {
    std::string_view texto;
    std::optional<std::vector<unsigned char>> esperado;
  };
  // An empty string must give an empty vector, which differs from nullopt. Stray bits: in "TQ=="
  // the Q is 010000, whose last four bits are zero, while the R of "TR==" is 010001 and leaves a 1
  // that no output byte holds. The entry with a NUL passes its length, since a view built from the
  // bare literal would end at "TW".
  const Caso casos[] = {
      {"", bytes("")},
      {"TWFu", bytes("Man")},
      {"TWE=", bytes("Ma")},
      {"TQ==", bytes("M")},
      {"+/+/", std::vector<unsigned char>{0xFB, 0xFF, 0xBF}},
      {"TWE", std::nullopt},        // padding missing
      {"TQ=", std::nullopt},        // padding short
      {"TR==", std::nullopt},       // stray bits after one byte
      {"TWF=", std::nullopt},       // stray bits after two bytes
      {"TQ==TQ==", std::nullopt},   // padding inside
      {"T===", std::nullopt},
      {"====", std::nullopt},
      {"-_-_", std::nullopt},       // URL-safe alphabet
      {"TW Fu", std::nullopt},
      {"TWFu\n", std::nullopt},     // trimming is the caller's business
      {"TW\nFu", std::nullopt},
      {std::string_view("TW\0u", 4), std::nullopt},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.texto));
    EXPECT_EQ(decodificar_base64_estricto(caso.texto), caso.esperado);
  }
}

// The same RSA key under the id-RSASSA-PSS algorithm identifier (no parameters) instead of rsaEncryption.
std::string como_clave_pss(std::vector<unsigned char> der) {
  const unsigned char rsa_encryption[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
  const auto oid = std::search(der.begin(), der.end(), std::begin(rsa_encryption), std::end(rsa_encryption));
  // Four bytes of outer SEQUENCE header plus two of AlgorithmIdentifier header come first. The
  // fixed indices 2, 3 and 5 below rely on this layout.
  EXPECT_EQ(oid - der.begin(), 6);
  oid[10] = 0x0A;
  // Drops the NULL parameters, 05 00. Both enclosing lengths must then shrink by 2, or the DER no
  // longer parses; an outer length of 418 (01 A2) becomes 416 (01 A0).
  der.erase(oid + 11, oid + 13);
  der[5] -= 2;                                            // AlgorithmIdentifier length
  const unsigned largo = (der[2] << 8 | der[3]) - 2;      // outer SEQUENCE, long form on two bytes
  der[2] = static_cast<unsigned char>(largo >> 8);
  der[3] = static_cast<unsigned char>(largo);
  // d2i_PUBKEY advances the pointer it is given, so it gets a separate variable. Parsing here
  // proves that the edited key is well formed and is seen as RSA-PSS, so a later refusal is not
  // due to broken DER.
  const unsigned char* p = der.data();
  EVP_PKEY* clave = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_NE(clave, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(clave), EVP_PKEY_RSA_PSS);
  EVP_PKEY_free(clave);
  return base64(der);
}

TEST(VerificarFirma, SoloLaFirmaExactaDeLaClaveDelCatalogo) {
  const Firmante firmante = Firmante::desde_archivo(FIXTURES / "firma_prueba.pem");
  const std::string clave = firmante.clave_publica_base64();
  const std::string documento = R"({"version":3,"nodes":[{"name":"Bogotá"}]})" "\n";
  const std::vector<unsigned char> firma = firmante.firmar(documento);
  ASSERT_EQ(firma.size(), TAMANO_FIRMA);
  const std::string buena = base64(firma);

  std::string envuelta = buena;
  // The step of 65 skips 64 characters and the newline just inserted. A 384-byte signature has 512
  // characters and gets seven newlines, at 64, 129 and so on, with none at the end, so each one
  // lies inside the text, where trimming cannot remove it.
  for (std::size_t i = 64; i < envuelta.size(); i += 65) envuelta.insert(i, "\n");
  std::string url_segura = buena;
  std::replace(url_segura.begin(), url_segura.end(), '+', '-');
  std::replace(url_segura.begin(), url_segura.end(), '/', '_');
  // Without a '+' or '/' in the signature the URL-safe variant would equal the good one and its
  // case would prove nothing.
  ASSERT_NE(url_segura, buena);
  std::vector<unsigned char> alterada = firma;
  alterada[100] ^= 0x01;
  std::vector<unsigned char> corta(firma.begin(), firma.end() - 1);
  std::vector<unsigned char> larga = firma;
  larga.insert(larga.begin(), 0x00);  // the same number, one byte longer
  std::string con_espacio = buena;
  con_espacio.insert(200, " ");
  const Firmante de_2048 = Firmante::desde_archivo(FIXTURES / "firma_2048.pem");
  std::vector<unsigned char> der_con_cola = firmante.clave_publica_der();
  // The key structure is still complete before the extra byte, so refusing it depends on noticing
  // input left over after the parse.
  der_con_cola.push_back(0x00);

  struct Caso {
    const char* nombre;
    std::string documento;
    std::string firma;
    std::string clave;
    bool verifica;
  };
  // Whitespace, Unicode included, is tolerated around the signature and ASCII newlines around the
  // key, but none inside the signature. The document is compared byte for byte, its final newline
  // included. The 383 and 385 byte rows are valid base64, so they test the length, and the
  // 2048-bit row carries a signature made by its own key, so only the key is at issue.
  const Caso casos[] = {
      {"buena", documento, buena, clave, true},
      {"salto de linea final", documento, buena + "\n", clave, true},
      {"espacios alrededor", documento, "  \t" + buena + "\r\n", clave, true},
      {"espacios Unicode alrededor", documento, "\u3000" + buena + "\u00A0\u2028", clave, true},
      {"clave con espacios alrededor", documento, buena, "\n" + clave + "\n", true},
      {"envuelta en lineas", documento, envuelta, clave, false},
      {"espacio dentro", documento, con_espacio, clave, false},
      {"alfabeto URL", documento, url_segura, clave, false},
      {"un bit cambiado", documento, base64(alterada), clave, false},
      {"documento con salto anadido", documento + "\n", buena, clave, false},
      {"documento sin su salto", documento.substr(0, documento.size() - 1), buena, clave, false},
      {"SHA-1", documento, base64(firmante.firmar(documento, Esquema::Pkcs1Sha1)), clave, false},
      {"PSS", documento, base64(firmante.firmar(documento, Esquema::PssSha256)), clave, false},
      {"383 bytes", documento, base64(corta), clave, false},
      {"385 bytes", documento, base64(larga), clave, false},
      {"vacia", documento, "", clave, false},
      {"otra clave", documento, Firmante::desde_archivo(FIXTURES / "otra_firma.pem").firmar_base64(documento), clave, false},
      {"clave de 2048 bits", documento, de_2048.firmar_base64(documento), de_2048.clave_publica_base64(), false},
      {"clave restringida a PSS", documento, buena, como_clave_pss(firmante.clave_publica_der()), false},
      {"clave con bytes de mas", documento, buena, base64(der_con_cola), false},
      {"clave que no es base64", documento, buena, clave.substr(1), false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_EQ(verificar_firma(caso.documento, caso.firma, caso.clave), caso.verifica);
  }
}

// Takes two digits at a time; an odd last digit is ignored and empty input gives an empty string.
// "00" becomes a NUL byte that stays in the result.
std::string desde_hex(std::string_view hex) {
  std::string salida;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) salida += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return salida;
}

// Public vectors. A verifier that insists on the exact PKCS#1 v1.5 encoding accepts only the `valid`
// cases of the PKCS#1 file; `acceptable` ones (a DigestInfo without its NULL parameters) are refused.
// The PSS file holds one PKCS#1 v1.5 signature among its wrong-primitive cases: for this scheme that
// one is genuine, and it is the only one of that file that may verify.
bool es_pkcs1_entre_pss(const nlohmann::json& prueba) {
  const auto& marcas = prueba.at("flags");
  // The flag alone is not enough, because other wrong-primitive cases carry it too; the comment
  // text singles out the genuine one.
  return std::find(marcas.begin(), marcas.end(), "WrongPrimitive") != marcas.end() &&
         prueba.at("comment") == "PKCS #1 v1.5 signature with SHA-256";
}

// Returns void because ASSERT_TRUE needs that to leave the function when the file cannot be
// opened.
void comprobar_vectores(const char* archivo, bool pkcs1) {
  std::ifstream entrada(FIXTURES / "wycheproof" / archivo);
  ASSERT_TRUE(entrada) << archivo;
  const auto vectores = nlohmann::json::parse(entrada);
  int comprobados = 0;
  int verificados = 0;
  for (const auto& grupo : vectores.at("testGroups")) {
    const std::string clave = base64(bytes(desde_hex(grupo.at("publicKeyDer").get<std::string>())));
    for (const auto& prueba : grupo.at("tests")) {
      SCOPED_TRACE(std::string(archivo) + " tcId " + std::to_string(prueba.at("tcId").get<int>()));
      const std::string firma = base64(bytes(desde_hex(prueba.at("sig").get<std::string>())));
      const bool esperado = pkcs1 ? prueba.at("result") == "valid" : es_pkcs1_entre_pss(prueba);
      const bool verificado = verificar_firma(desde_hex(prueba.at("msg").get<std::string>()), firma, clave);
      EXPECT_EQ(verificado, esperado);
      ++comprobados;
      verificados += verificado;
    }
  }
  // Matching the file's own count shows that no group or test was skipped.
  EXPECT_EQ(comprobados, vectores.at("numberOfTests").get<int>());
  // Fixed totals guard the expectations themselves: if the result or flag texts stopped matching,
  // every case would be expected to fail, and a verifier that refused everything would pass the
  // loop.
  EXPECT_EQ(verificados, pkcs1 ? 8 : 1);
}

TEST(VerificarFirma, VectoresWycheproofPkcs1) { comprobar_vectores("rsa_signature_3072_sha256_test.json", true); }

TEST(VerificarFirma, VectoresWycheproofPssNoVerificanSalvoElPkcs1) {
  comprobar_vectores("rsa_pss_3072_sha256_mgf1_32_test.json", false);
}

}  // namespace
}  // namespace sendal
