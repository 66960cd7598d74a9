#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sendal {

// Some of one desktop's proxy settings, each as the desktop's own text of its value. A setting the user
// never set (the desktop's default applies) is left out, so that putting the record back can unset it
// again rather than write the default in its place.
struct AjustesEscritorio {
  std::string escritorio;                                   // "gnome" or "kde"
  std::vector<std::pair<std::string, std::string>> valores;  // setting name, value text; in a fixed order

  friend bool operator==(const AjustesEscritorio&, const AjustesEscritorio&) = default;
};

// The `servidor` text of a saved record: the desktop's name, then ";name=value" for each setting, where
// '%' and ';' in names and values and '=' in names are written as %25, %3B and %3D, and each byte that is
// not part of UTF-8 as its value in hexadecimal ("\xE9" as %E9). For example
// "gnome;mode='manual';http.host='proxy.example';http.port=3128".
[[nodiscard]] std::string escribir_ajustes(const AjustesEscritorio& ajustes);

// The inverse; nothing for a text that escribir_ajustes cannot have written.
[[nodiscard]] std::optional<AjustesEscritorio> leer_ajustes(std::string_view texto);

}  // namespace sendal
