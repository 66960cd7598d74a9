#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sendal {

// Why the reader refuses a catalog document; the wording of each kind follows the typed JSON readers.
enum class TipoErrorLectura : std::uint8_t {
  SobranCaracteres,
  FinEnValor,
  FinEnObjeto,
  FinEnLista,
  FinEnCadena,
  FaltaComaOLlave,
  FaltaComaOCorchete,
  ComaFinal,
  ClaveNoEsCadena,
  FaltanDosPuntos,
  CaracterDeControl,
  EscapeInvalido,
  SustitutoFinalSolo,
  SustitutoInicialSolo,
  Utf8Invalido,
  NumeroInvalido,
  FaltaValor,
  LiteralInvalido,
  TipoInvalido,         // encontrado: the value as described; esperado: what the field takes
  ValorInvalido,        // encontrado, esperado: the same, for a number out of range
  CampoRepetido,        // encontrado: the key
  DemasiadosElementos,  // encontrado: how many the record has; esperado: the record
};

// Where the document broke: the line (1-based) and the column in characters (1-based).
struct ErrorLectura {
  TipoErrorLectura tipo;
  std::string encontrado{};
  std::string esperado{};
  std::size_t linea = 0;
  std::size_t columna = 0;

  friend bool operator==(const ErrorLectura&, const ErrorLectura&) = default;
};

// One line: "{description} at line {n} column {m}".
[[nodiscard]] std::string texto(const ErrorLectura& error);

}  // namespace sendal
