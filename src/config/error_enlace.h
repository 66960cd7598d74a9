#pragma once

#include <cstdint>
#include <string>

namespace sendal {

enum class TipoErrorEnlace : std::uint8_t {
  NoEsVless,
  FaltaUsuario,
  FaltaServidor,
  PuertoInvalido,
  NoEsReality,
  FaltaClavePublica,
  ServidorDemasiadoLargo,
  CaracterNoPermitido,
};

// The link field named in the text of CaracterNoPermitido.
enum class CampoEnlace : std::uint8_t { Servidor, NombreDeServidor, ClavePublica, IdentificadorCorto };

struct ErrorEnlace {
  TipoErrorEnlace tipo;
  // Only CaracterNoPermitido carries a field; the other kinds keep the first value, so equality is exact.
  CampoEnlace campo = CampoEnlace::Servidor;

  friend bool operator==(const ErrorEnlace&, const ErrorEnlace&) = default;
};

// The one message the page shows for each rejection.
[[nodiscard]] std::string texto(const ErrorEnlace& error);

}  // namespace sendal
