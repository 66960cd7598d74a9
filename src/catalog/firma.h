#pragma once

#include <cstddef>
#include <string_view>

namespace sendal {

// Size in bytes of a signature made with the catalog's RSA-3072 key.
inline constexpr std::size_t TAMANO_FIRMA = 384;

// RSASSA-PKCS1-v1_5 with SHA-256 over the document's exact bytes. `firma` is the base64 of the
// signature, `clave_publica_base64` the base64 of the DER SubjectPublicKeyInfo of an RSA-3072 key
// (rsaEncryption); white space around either is ignored. No reason is given: every way of not
// verifying means the same to the caller.
[[nodiscard]] bool verificar_firma(std::string_view documento, std::string_view firma,
                                   std::string_view clave_publica_base64);

}  // namespace sendal
