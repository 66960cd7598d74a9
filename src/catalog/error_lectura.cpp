/*
 * Builds the one-line message for a catalog document the reader refused. `descripcion` words the
 * kind of error, and `texto` appends the line and column already stored in the record, so both
 * must be filled in before the call.
 */
#include "catalog/error_lectura.h"

#include <utility>

#include "comun/rellenar.h"

namespace sendal {
namespace {

// Most kinds are fixed text that ignores `encontrado` and `esperado`; the last four cases put them
// into the sentence, so whoever builds the error must set them.
std::string descripcion(const ErrorLectura& error) {
  switch (error.tipo) {
    case TipoErrorLectura::SobranCaracteres: return "trailing characters";
    case TipoErrorLectura::FinEnValor: return "EOF while parsing a value";
    case TipoErrorLectura::FinEnObjeto: return "EOF while parsing an object";
    case TipoErrorLectura::FinEnLista: return "EOF while parsing a list";
    case TipoErrorLectura::FinEnCadena: return "EOF while parsing a string";
    case TipoErrorLectura::FaltaComaOLlave: return "expected `,` or `}`";
    case TipoErrorLectura::FaltaComaOCorchete: return "expected `,` or `]`";
    case TipoErrorLectura::ComaFinal: return "trailing comma";
    case TipoErrorLectura::ClaveNoEsCadena: return "key must be a string";
    case TipoErrorLectura::FaltanDosPuntos: return "expected `:`";
    case TipoErrorLectura::CaracterDeControl: return "control character (\\u0000-\\u001F) found while parsing a string";
    case TipoErrorLectura::EscapeInvalido: return "invalid escape";
    case TipoErrorLectura::SustitutoFinalSolo: return "lone trailing surrogate in hex escape";
    case TipoErrorLectura::SustitutoInicialSolo: return "lone leading surrogate in hex escape";
    case TipoErrorLectura::Utf8Invalido: return "invalid UTF-8 in string";
    case TipoErrorLectura::NumeroInvalido: return "invalid number";
    case TipoErrorLectura::FaltaValor: return "expected value";
    case TipoErrorLectura::LiteralInvalido: return "invalid literal";
    case TipoErrorLectura::TipoInvalido:
      return rellenar("invalid type: {}, expected {}", {error.encontrado, error.esperado});
    case TipoErrorLectura::ValorInvalido:
      return rellenar("invalid value: {}, expected {}", {error.encontrado, error.esperado});
    case TipoErrorLectura::CampoRepetido: return rellenar("duplicate field `{}`", {error.encontrado});
    case TipoErrorLectura::DemasiadosElementos:
      return rellenar("invalid length: more than {} elements, expected {}", {error.encontrado, error.esperado});
  }
  // There is no default case: a new enumerator needs its own line above, or reaching this point is
  // undefined behaviour.
  std::unreachable();
}

}  // namespace

std::string texto(const ErrorLectura& error) {
  return rellenar("{} at line {} column {}",
                  {descripcion(error), std::to_string(error.linea), std::to_string(error.columna)});
}

}  // namespace sendal
