#include "config/consulta.h"

#include <optional>

namespace sendal {
namespace {

// Every known key is made of letters only, and for a lower-case letter x the only bytes b with
// (b | 0x20) == x are x and its capital, so this compares without regard to case, ASCII only.
// `nombre` is as long as `clave`.
bool clave_es(std::string_view clave, std::string_view nombre) {
  unsigned diferencia = 0;
  for (std::size_t i = 0; i < clave.size(); ++i) {
    diferencia |= static_cast<unsigned char>(clave[i] | 0x20) ^ static_cast<unsigned char>(nombre[i]);
  }
  return diferencia == 0;
}

constexpr std::size_t LARGO_CLAVE_CONOCIDA_MAXIMO = 11;

// One length test sorts out almost every key before any byte is compared.
std::optional<ClaveConsulta> clave_conocida(std::string_view clave) {
  switch (clave.size()) {
    case 2:
      if (clave_es(clave, "fp")) return ClaveConsulta::Fp;
      break;
    case 3:
      if (clave_es(clave, "sni")) return ClaveConsulta::Sni;
      if (clave_es(clave, "pbk")) return ClaveConsulta::Pbk;
      if (clave_es(clave, "sid")) return ClaveConsulta::Sid;
      break;
    case 4:
      if (clave_es(clave, "flow")) return ClaveConsulta::Flow;
      if (clave_es(clave, "type")) return ClaveConsulta::Type;
      break;
    case 8:
      if (clave_es(clave, "security")) return ClaveConsulta::Security;
      break;
    case 11:
      if (clave_es(clave, "servicename")) return ClaveConsulta::ServiceName;
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

void ValoresConsulta::anotar(ClaveConsulta clave, std::string_view valor) {
  const auto bit = static_cast<std::uint8_t>(1u << indice(clave));
  if ((vistas_ & bit) != 0) return;
  vistas_ |= bit;
  valores_[indice(clave)] = valor;
}

ValoresConsulta leer_consulta(std::string_view consulta) {
  ValoresConsulta valores;
  std::string_view resto = consulta;
  for (std::size_t pieza_numero = 0; pieza_numero < MAXIMO_PIEZAS_CONSULTA; ++pieza_numero) {
    const std::size_t fin = resto.find('&');
    const std::string_view pieza = resto.substr(0, fin);
    // A key longer than every known one is ignored whatever it is, so the "=" is only looked for
    // where a known key could end.
    const std::size_t igual = pieza.substr(0, LARGO_CLAVE_CONOCIDA_MAXIMO + 1).find('=');
    if (igual != std::string_view::npos && igual > 0) {
      if (const auto clave = clave_conocida(pieza.substr(0, igual))) valores.anotar(*clave, pieza.substr(igual + 1));
    }
    if (fin == std::string_view::npos) break;
    resto.remove_prefix(fin + 1);
  }
  return valores;
}

}  // namespace sendal
