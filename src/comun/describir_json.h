#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sendal {

// The kinds of JSON value a typed reader names when it finds another than it wanted.
enum class ClaseJson : std::uint8_t { Cadena, Entero, Flotante, Booleano, Nulo, Objeto, Lista };

// How a typed reader names a value it did not want, as the bridge's refusals and the catalog reader's
// errors both say it: the kind, and the value itself where it is short ("integer `5`", "boolean `true`",
// "map"). `texto` is a number or boolean as written, or a string's content, which is quoted with every
// character that would break the message's single line, or hide in it, escaped.
[[nodiscard]] std::string describir_json(ClaseJson clase, std::string_view texto = {});

}  // namespace sendal
