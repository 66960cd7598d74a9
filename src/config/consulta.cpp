#include "config/consulta.h"

#include <algorithm>

namespace sendal {
namespace {

struct NombreClave {
  std::string_view nombre;
  ClaveConsulta clave;
};

constexpr std::array<NombreClave, CLAVES_CONSULTA> NOMBRES_CLAVE = {{
    {"security", ClaveConsulta::Security},
    {"sni", ClaveConsulta::Sni},
    {"pbk", ClaveConsulta::Pbk},
    {"sid", ClaveConsulta::Sid},
    {"flow", ClaveConsulta::Flow},
    {"fp", ClaveConsulta::Fp},
    {"type", ClaveConsulta::Type},
    {"servicename", ClaveConsulta::ServiceName},
}};

// Every known name is lower-case letters only, and for a lower-case letter x the only bytes b with
// (b | 0x20) == x are x and its capital, so this compares without regard to case, in ASCII only.
bool clave_es(std::string_view clave, std::string_view nombre) {
  return std::equal(clave.begin(), clave.end(), nombre.begin(), nombre.end(),
                    [](char c, char n) { return (c | 0x20) == n; });
}

std::optional<ClaveConsulta> clave_conocida(std::string_view clave) {
  for (const NombreClave& conocida : NOMBRES_CLAVE) {
    if (clave_es(clave, conocida.nombre)) return conocida.clave;
  }
  return std::nullopt;
}

}  // namespace

ValoresConsulta leer_consulta(std::string_view consulta) {
  ValoresConsulta valores;
  std::string_view resto = consulta;
  for (std::size_t leidas = 0; leidas < MAXIMO_PIEZAS_CONSULTA; ++leidas) {
    const std::size_t fin = resto.find('&');
    const std::string_view pieza = resto.substr(0, fin);
    const std::size_t igual = pieza.find('=');
    if (igual != std::string_view::npos && igual > 0) {
      if (const auto clave = clave_conocida(pieza.substr(0, igual))) valores.anotar(*clave, pieza.substr(igual + 1));
    }
    if (fin == std::string_view::npos) break;
    resto.remove_prefix(fin + 1);
  }
  return valores;
}

}  // namespace sendal
