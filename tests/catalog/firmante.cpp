/*
 * Makes RSA signatures and exports public keys through OpenSSL, for tests. A key is read from a
 * PEM file or generated, lives as one owned EVP_PKEY, and leaves only as signatures or as public
 * DER bytes, which can be turned into base64 text. A failed key or signing step prints a line and
 * aborts, so callers have no error value to check.
 */
#include "firmante.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>

namespace sendal::prueba {
namespace {

[[noreturn]] void abortar(const char* que) {
  std::fprintf(stderr, "firmante de prueba: %s\n", que);
  std::abort();
}

}  // namespace

void Firmante::Liberar::operator()(void* clave) const { EVP_PKEY_free(static_cast<EVP_PKEY*>(clave)); }

std::string base64(const std::vector<unsigned char>& bytes) {
  // Four characters for each group of up to three bytes, plus the NUL that EVP_EncodeBlock writes:
  // 4 bytes need 4 * 2 + 1 = 9. The returned count leaves the NUL out, so the resize below gives
  // 8.
  std::string texto(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(texto.data()), bytes.data(), static_cast<int>(bytes.size()));
  texto.resize(static_cast<std::size_t>(n));
  return texto;
}

Firmante Firmante::desde_archivo(const std::filesystem::path& pem) {
  FILE* archivo = std::fopen(pem.c_str(), "r");
  if (!archivo) abortar("no se puede abrir la clave");
  EVP_PKEY* clave = PEM_read_PrivateKey(archivo, nullptr, nullptr, nullptr);
  std::fclose(archivo);
  if (!clave) abortar("la clave no se puede leer");
  return Firmante(clave);
}

Firmante Firmante::generar(int bits) {
  EVP_PKEY* clave = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (!clave) abortar("no se pudo generar la clave");
  return Firmante(clave);
}

std::vector<unsigned char> Firmante::firmar(std::string_view documento, Esquema esquema) const {
  auto* clave = static_cast<EVP_PKEY*>(clave_.get());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_PKEY_CTX* opciones = nullptr;
  const EVP_MD* resumen = esquema == Esquema::Pkcs1Sha1 ? EVP_sha1() : EVP_sha256();
  // This call fills in opciones, which the context owns: it must not be freed on its own, and the
  // padding can only be set afterwards.
  if (EVP_DigestSignInit(contexto.get(), &opciones, resumen, nullptr, clave) != 1) abortar("DigestSignInit");
  const int relleno = esquema == Esquema::PssSha256 ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING;
  if (EVP_PKEY_CTX_set_rsa_padding(opciones, relleno) != 1) abortar("relleno");
  std::size_t largo = 0;
  const auto* datos = reinterpret_cast<const unsigned char*>(documento.data());
  // With no buffer, the call only reports the largest size; the second call signs and sets largo
  // to the bytes written.
  if (EVP_DigestSign(contexto.get(), nullptr, &largo, datos, documento.size()) != 1) abortar("DigestSign");
  std::vector<unsigned char> firma(largo);
  if (EVP_DigestSign(contexto.get(), firma.data(), &largo, datos, documento.size()) != 1) abortar("DigestSign");
  firma.resize(largo);
  return firma;
}

std::vector<unsigned char> Firmante::clave_publica_der() const {
  unsigned char* der = nullptr;
  // A null der makes i2d_PUBKEY allocate the buffer, so it is copied and then released here.
  const int n = i2d_PUBKEY(static_cast<EVP_PKEY*>(clave_.get()), &der);
  if (n <= 0) abortar("i2d_PUBKEY");
  std::vector<unsigned char> bytes(der, der + n);
  OPENSSL_free(der);
  return bytes;
}

}  // namespace sendal::prueba
