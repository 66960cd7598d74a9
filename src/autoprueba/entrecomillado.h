#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sendal {

// A text between double quotes with quotes, backslashes and invisible characters escaped, so that a
// failure report shows exactly what got through ("\n", "\0", "\u{202e}").
[[nodiscard]] std::string entrecomillado(std::string_view texto);

// ["a", "b"]: each text in its quoted form, separated by a comma and a space.
[[nodiscard]] std::string lista_entrecomillada(const std::vector<std::string>& textos);

}  // namespace sendal
