/*
 * Turns the session's desktop name into a proxy backend. The names in the list decide first; the
 * two flags for installed settings count only when no name is known. The result is a GNOME
 * backend, a KDE one over kioslaverc, or one that refuses and quotes the list it was given.
 */
#include "proteccion/proxy_del_escritorio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "comun/rellenar.h"
#include "proteccion/proxy_gnome.h"
#include "proteccion/proxy_kde.h"
#include "proteccion/proxy_rechazo.h"

namespace sendal {
namespace {

constexpr std::array<std::string_view, 9> COMO_GNOME = {
    "gnome", "gnome-classic", "gnome-flashback", "unity", "x-cinnamon", "cinnamon", "budgie", "pantheon", "mate"};

bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
  // Texts of different length are never equal, so "gnome-classic" does not match "gnome" and needs
  // its own entry. The casts matter because std::tolower is undefined for a negative char.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

Escritorio elegir_escritorio(std::string_view actual, bool hay_gnome, bool hay_kde) {
  while (!actual.empty()) {
    const auto fin = actual.find(':');
    // Without a ':' `fin` is npos and substr takes all that is left. "ubuntu:GNOME" tries
    // "ubuntu", matches nothing, then finds "GNOME".
    const auto nombre = actual.substr(0, fin);
    if (igual_sin_mayusculas(nombre, "kde")) return Escritorio::Kde;
    if (std::ranges::any_of(COMO_GNOME, [&](std::string_view gnome) { return igual_sin_mayusculas(nombre, gnome); })) {
      return Escritorio::Gnome;
    }
    actual = fin == std::string_view::npos ? std::string_view() : actual.substr(fin + 1);
  }
  if (hay_gnome) return Escritorio::Gnome;
  if (hay_kde) return Escritorio::Kde;
  return Escritorio::Ninguno;
}

std::unique_ptr<ProxySistema> proxy_del_escritorio(std::string_view actual,
                                                   const std::filesystem::path& configuracion) {
  const auto kioslaverc = configuracion / "kioslaverc";
  std::error_code error;
  // The overload with an error code does not throw: a path that cannot be examined counts as no
  // KDE settings.
  switch (elegir_escritorio(actual, hay_ajustes_gnome(), std::filesystem::exists(kioslaverc, error))) {
    case Escritorio::Gnome: return proxy_gnome();
    case Escritorio::Kde: return proxy_kde(kioslaverc);
    case Escritorio::Ninguno:
      return std::make_unique<ProxyRechazo>(rellenar(
          "no se reconoce el escritorio ({}) y no estan los ajustes de proxy de GNOME ni los de KDE",
          {actual.empty() ? std::string_view("XDG_CURRENT_DESKTOP vacio") : actual}));
  }
  std::unreachable();
}

}  // namespace sendal
