/*
 * Words a JSON value for a one-line error message. The kind picks the phrase, and only strings are
 * decoded and escaped on the way; numbers and booleans go between backticks exactly as passed, and
 * the remaining kinds ignore the text.
 */
#include "comun/describir_json.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "comun/caracteres.h"
#include "comun/rellenar.h"
#include "comun/utf8.h"

namespace sendal {
namespace {

// A string the way a typed reader prints a found value: quoted, with every character that would
// break the message's single line (or hide in it) escaped.
std::string cadena_citada(std::string_view texto) {
  std::string salida = "\"";
  while (!texto.empty()) {
    const char32_t c = extraer_caracter(texto);
    switch (c) {
      case U'"': salida += "\\\""; break;
      case U'\\': salida += "\\\\"; break;
      case U'\n': salida += "\\n"; break;
      case U'\r': salida += "\\r"; break;
      case U'\t': salida += "\\t"; break;
      case U'\0': salida += "\\0"; break;
      default:
        if (es_control(c) || c == U'\u2028' || c == U'\u2029') {
          char hex[8];
          // Eight hexadecimal digits hold any 32-bit value, so the conversion cannot run out of
          // room; it writes no terminator, hence the end pointer.
          const auto fin = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16).ptr;
          salida += "\\u{";
          salida.append(hex, fin);
          salida += '}';
        } else {
          anadir_utf8(salida, c);
        }
    }
  }
  salida += '"';
  return salida;
}

}  // namespace

std::string describir_json(ClaseJson clase, std::string_view texto) {
  switch (clase) {
    case ClaseJson::Cadena: return "string " + cadena_citada(texto);
    case ClaseJson::Entero: return rellenar("integer `{}`", {texto});
    case ClaseJson::Flotante: return rellenar("floating point `{}`", {texto});
    case ClaseJson::Booleano: return rellenar("boolean `{}`", {texto});
    case ClaseJson::Nulo: return "null";
    case ClaseJson::Objeto: return "map";
    case ClaseJson::Lista: return "sequence";
  }
  // Each enumerator returns above; a value cast from outside the enumeration would make this
  // undefined behaviour.
  std::unreachable();
}

}  // namespace sendal
