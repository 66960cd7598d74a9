/*
 * Parses PEM text into an OpenSSL certificate store held by shared pointer. The result is all or
 * nothing: the pointer stays null if the text cannot be parsed, holds no certificate, or has one
 * the store refuses.
 */
#include "catalog/raices_confiables.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>

namespace sendal {
namespace {

struct LiberarBio {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct LiberarInformes {
  void operator()(STACK_OF(X509_INFO) * informes) const { sk_X509_INFO_pop_free(informes, X509_INFO_free); }
};

std::shared_ptr<X509_STORE> leer_almacen(std::string_view pem) {
  // The BIO takes its length as an int, and a negative one would make it look for a terminator
  // that a view need not have.
  if (pem.size() > INT_MAX) return nullptr;
  const std::unique_ptr<BIO, LiberarBio> fuente(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!fuente) return nullptr;
  const std::unique_ptr<STACK_OF(X509_INFO), LiberarInformes> informes(
      PEM_X509_INFO_read_bio(fuente.get(), nullptr, nullptr, nullptr));
  std::shared_ptr<X509_STORE> almacen(X509_STORE_new(), X509_STORE_free);
  if (!informes || !almacen) return nullptr;
  int certificados = 0;
  for (int i = 0; i < sk_X509_INFO_num(informes.get()); ++i) {
    X509* certificado = sk_X509_INFO_value(informes.get(), i)->x509;
    // Entries for a bare key or a revocation list have no certificate.
    if (certificado == nullptr) continue;
    // The store takes its own reference, so freeing `informes` on return leaves its certificates
    // alive.
    if (X509_STORE_add_cert(almacen.get(), certificado) != 1) return nullptr;
    ++certificados;
  }
  return certificados > 0 ? almacen : nullptr;
}

}  // namespace

RaicesConfiables::RaicesConfiables(std::string_view pem) : almacen_(leer_almacen(pem)) {
  // A text that did not read leaves its errors on this thread's queue, where the next TLS
  // connection made here would find them.
  ERR_clear_error();
}

}  // namespace sendal
