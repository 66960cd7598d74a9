#include "config/consulta.h"

#include <optional>

#include "config/piezas.h"

namespace sendal {
namespace {

struct PiezaConocida {
  ClaveConsulta clave;
  std::string_view valor;
};

// The piece's value when its key is `nombre`, without regard to case. The key ends at the piece's
// first "="; a known name is lower-case letters only, so the piece has that key exactly when it
// begins with the name and an "=" follows right after: no "=" has to be searched for. For a
// lower-case letter x the only bytes b with (b | 0x20) == x are x and its capital. The name's length
// is fixed, so the comparison unrolls.
template <std::size_t N>
std::optional<std::string_view> valor_con_clave(std::string_view pieza, const char (&nombre)[N]) {
  constexpr std::size_t largo = N - 1;
  if (pieza.size() <= largo || pieza[largo] != '=') return std::nullopt;
  unsigned diferencia = 0;
  for (std::size_t i = 0; i < largo; ++i) {
    diferencia |= static_cast<unsigned char>(pieza[i] | 0x20) ^ static_cast<unsigned char>(nombre[i]);
  }
  if (diferencia != 0) return std::nullopt;
  return pieza.substr(largo + 1);
}

// The first letter leaves at most four names to try.
std::optional<PiezaConocida> pieza_conocida(std::string_view pieza) {
  std::optional<PiezaConocida> conocida;
  const auto probar = [pieza, &conocida](ClaveConsulta clave, const auto& nombre) {
    if (const auto valor = valor_con_clave(pieza, nombre)) conocida = PiezaConocida{clave, *valor};
    return conocida.has_value();
  };
  switch (pieza.empty() ? '\0' : pieza.front() | 0x20) {
    case 'f':
      probar(ClaveConsulta::Fp, "fp") || probar(ClaveConsulta::Flow, "flow");
      break;
    case 'p':
      probar(ClaveConsulta::Pbk, "pbk");
      break;
    case 's':
      probar(ClaveConsulta::Sni, "sni") || probar(ClaveConsulta::Sid, "sid") ||
          probar(ClaveConsulta::Security, "security") || probar(ClaveConsulta::ServiceName, "servicename");
      break;
    case 't':
      probar(ClaveConsulta::Type, "type");
      break;
    default:
      break;
  }
  return conocida;
}

}  // namespace

void ValoresConsulta::anotar(ClaveConsulta clave, std::string_view valor) {
  if (vista(clave)) return;
  vistas_ = static_cast<std::uint8_t>(vistas_ | (1u << indice(clave)));
  valores_[indice(clave)] = {valor.data(), valor.size()};
}

ValoresConsulta leer_consulta(std::string_view consulta) {
  ValoresConsulta valores;
  std::size_t leidas = 0;
  por_piezas(consulta, '&', [&valores, &leidas](std::string_view pieza) {
    if (const auto conocida = pieza_conocida(pieza)) valores.anotar(conocida->clave, conocida->valor);
    return ++leidas < MAXIMO_PIEZAS_CONSULTA;
  });
  return valores;
}

}  // namespace sendal
