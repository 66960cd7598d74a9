#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <iostream>
#include <string_view>

#include "catalog/cancelacion.h"
#include "catalog/catalogo.h"
#include "catalog/cliente_http.h"
#include "catalog/error_catalogo.h"
#include "catalog/raices_confiables.h"
#include "comun/cerrojo.h"

namespace sendal {

// What the download depends on. The program passes its build settings; tests pass their own.
struct FuentesCatalogo {
  std::array<std::string_view, 3> espejos;  // base URLs, tried in this order
  std::string_view clave_publica_base64;    // base64 of the DER SubjectPublicKeyInfo (RSA-3072)
  RaicesConfiables raices;                  // the only trusted root certificates
  TiemposHttp tiempos{};
};

// Walks the mirrors in order and returns the first catalog whose signature verifies, once it reads
// and is not older than `version_aceptada`, which it then raises. The lock is held only to copy the
// value at the start and to store the new one; a broken lock reads as 0 and is not written. Once
// `cancelacion` is requested, every fetch fails at once, so the call ends as if no mirror answered.
// Each mirror that fails gets one line on `avisos`: "espejo <base>: <file>: <step>: <cause>".
[[nodiscard]] std::expected<Catalogo, ErrorCatalogo> descargar_catalogo(const FuentesCatalogo& fuentes,
                                                                        Cerrojo<std::uint32_t>& version_aceptada,
                                                                        const Cancelacion* cancelacion = nullptr,
                                                                        std::ostream& avisos = std::cerr);

}  // namespace sendal
