#pragma once

#include <cstdint>
#include <string>

namespace sendal {

enum class TipoErrorCatalogo : std::uint8_t { SinEspejo, SinFirma, Ilegible, Retroceso };

// How a download ends without a catalog; the detail fields belong to the kind that names them.
struct ErrorCatalogo {
  TipoErrorCatalogo tipo;
  std::string descripcion{};   // Ilegible: the reader's one-line description
  std::uint32_t ofrecida = 0;  // Retroceso: the version offered
  std::uint32_t ultima = 0;    // Retroceso: the version accepted before

  bool operator==(const ErrorCatalogo&) const = default;
};

// The message the user sees.
[[nodiscard]] std::string texto(const ErrorCatalogo& error);

}  // namespace sendal
