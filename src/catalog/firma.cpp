#include "catalog/firma.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "catalog/base64_estricto.h"
#include "comun/espacios.h"

namespace sendal {
namespace {

constexpr int BITS_CLAVE = 3072;

struct LiberarClave {
  void operator()(EVP_PKEY* clave) const { EVP_PKEY_free(clave); }
};
struct LiberarContexto {
  void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
};
using Clave = std::unique_ptr<EVP_PKEY, LiberarClave>;
using Contexto = std::unique_ptr<EVP_MD_CTX, LiberarContexto>;

// The key must be a plain rsaEncryption key (not one restricted to PSS) with a 3072-bit modulus, and
// the DER must hold nothing after the SubjectPublicKeyInfo.
Clave leer_clave_publica(std::string_view base64) {
  const auto der = decodificar_base64_estricto(recortar_espacios(base64));
  if (!der) return nullptr;
  const unsigned char* p = der->data();
  Clave clave(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())));
  if (!clave || p != der->data() + der->size()) return nullptr;
  if (EVP_PKEY_get_id(clave.get()) != EVP_PKEY_RSA || EVP_PKEY_get_bits(clave.get()) != BITS_CLAVE) return nullptr;
  return clave;
}

bool verificar(std::string_view documento, std::string_view firma, std::string_view clave_publica_base64) {
  const Clave clave = leer_clave_publica(clave_publica_base64);
  if (!clave) return false;
  const auto bytes_firma = decodificar_base64_estricto(recortar_espacios(firma));
  if (!bytes_firma || bytes_firma->size() != TAMANO_FIRMA) return false;

  const Contexto contexto(EVP_MD_CTX_new());
  if (!contexto) return false;
  EVP_PKEY_CTX* opciones = nullptr;
  if (EVP_DigestVerifyInit(contexto.get(), &opciones, EVP_sha256(), nullptr, clave.get()) != 1) return false;
  if (EVP_PKEY_CTX_set_rsa_padding(opciones, RSA_PKCS1_PADDING) != 1) return false;
  // OpenSSL rebuilds the expected DigestInfo (with its NULL parameters) and compares the whole
  // encoded block, so a DigestInfo without the NULL does not pass. Anything but 1 is a refusal.
  return EVP_DigestVerify(contexto.get(), bytes_firma->data(), bytes_firma->size(),
                          reinterpret_cast<const unsigned char*>(documento.data()), documento.size()) == 1;
}

}  // namespace

bool verificar_firma(std::string_view documento, std::string_view firma, std::string_view clave_publica_base64) {
  const bool verificada = verificar(documento, firma, clave_publica_base64);
  // A refusal leaves OpenSSL's per-thread error queue filled; the next user of OpenSSL on this thread
  // (the HTTP client's TLS) must not find our errors there.
  ERR_clear_error();
  return verificada;
}

}  // namespace sendal
