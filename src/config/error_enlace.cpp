/*
 * Turns a rejected link into the sentence shown to the user. The kind of error picks the sentence,
 * and only CaracterNoPermitido also reads the field, whose name frase supplies with its article.
 */
#include "config/error_enlace.h"

#include <string_view>
#include <utility>

namespace sendal {
namespace {

std::string_view frase(CampoEnlace campo) {
  switch (campo) {
    case CampoEnlace::Servidor:
      return "el servidor";
    case CampoEnlace::NombreDeServidor:
      return "el nombre de servidor";
    case CampoEnlace::ClavePublica:
      return "la clave publica";
    case CampoEnlace::IdentificadorCorto:
      return "el identificador corto";
  }
  // Reaching this point is undefined behaviour, so a new enumerator needs its own case above.
  std::unreachable();
}

}  // namespace

std::string texto(const ErrorEnlace& error) {
  switch (error.tipo) {
    case TipoErrorEnlace::NoEsVless:
      return "el enlace no empieza por vless://";
    case TipoErrorEnlace::FaltaUsuario:
      return "falta el identificador de usuario";
    case TipoErrorEnlace::FaltaServidor:
      return "falta el servidor";
    case TipoErrorEnlace::PuertoInvalido:
      return "puerto invalido";
    case TipoErrorEnlace::NoEsReality:
      return "el enlace no usa Reality";
    case TipoErrorEnlace::FaltaClavePublica:
      return "falta la clave publica del servidor";
    case TipoErrorEnlace::ServidorDemasiadoLargo:
      return "el nombre de servidor es absurdamente largo";
    case TipoErrorEnlace::CaracterNoPermitido:
      // With ClavePublica as the field this gives "caracter no permitido en la clave publica".
      return std::string("caracter no permitido en ").append(frase(error.campo));
  }
  std::unreachable();
}

}  // namespace sendal
