#include "config/consulta.h"

namespace sendal {
namespace {

constexpr char en_minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool clave_es(std::string_view clave, std::string_view nombre) {
  if (clave.size() != nombre.size()) return false;
  for (std::size_t i = 0; i < clave.size(); ++i) {
    if (en_minuscula(clave[i]) != nombre[i]) return false;
  }
  return true;
}

}  // namespace

ParesConsulta pares_de_consulta(std::string_view consulta) {
  ParesConsulta resultado;
  std::string_view resto = consulta;
  for (std::size_t pieza_numero = 0; pieza_numero < MAXIMO_PIEZAS_CONSULTA; ++pieza_numero) {
    const std::size_t fin = resto.find('&');
    const std::string_view pieza = resto.substr(0, fin);
    const std::size_t igual = pieza.find('=');
    if (igual != std::string_view::npos && igual > 0) {
      resultado.pares[resultado.cuantos++] = {pieza.substr(0, igual), pieza.substr(igual + 1)};
    }
    if (fin == std::string_view::npos) break;
    resto.remove_prefix(fin + 1);
  }
  return resultado;
}

std::string_view valor_de(const ParesConsulta& pares, std::string_view nombre) {
  for (std::size_t i = 0; i < pares.cuantos; ++i) {
    if (clave_es(pares.pares[i].clave, nombre)) return pares.pares[i].valor;
  }
  return {};
}

}  // namespace sendal
