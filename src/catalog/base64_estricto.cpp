#include "catalog/base64_estricto.h"

#include <array>
#include <cstdint>

namespace sendal {
namespace {

constexpr std::int8_t NO_ES_BASE64 = -1;

constexpr std::array<std::int8_t, 256> VALORES = [] {
  std::array<std::int8_t, 256> tabla{};
  tabla.fill(NO_ES_BASE64);
  constexpr std::string_view ALFABETO = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < ALFABETO.size(); ++i) tabla[static_cast<unsigned char>(ALFABETO[i])] = static_cast<std::int8_t>(i);
  return tabla;
}();

}  // namespace

std::optional<std::vector<unsigned char>> decodificar_base64_estricto(std::string_view texto) {
  if (texto.size() % 4 != 0) return std::nullopt;
  std::size_t relleno = 0;
  if (texto.ends_with("==")) {
    relleno = 2;
  } else if (texto.ends_with("=")) {
    relleno = 1;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(texto.size() / 4 * 3);
  std::uint32_t acumulado = 0;
  const std::size_t cifras = texto.size() - relleno;
  for (std::size_t i = 0; i < cifras; ++i) {
    const std::int8_t valor = VALORES[static_cast<unsigned char>(texto[i])];
    if (valor == NO_ES_BASE64) return std::nullopt;
    acumulado = (acumulado << 6) | static_cast<std::uint32_t>(valor);
    if (i % 4 == 3) {
      bytes.push_back(static_cast<unsigned char>(acumulado >> 16));
      bytes.push_back(static_cast<unsigned char>(acumulado >> 8));
      bytes.push_back(static_cast<unsigned char>(acumulado));
      acumulado = 0;
    }
  }
  // The last group: two characters carry one byte and four spare bits, three carry two bytes and two
  // spare bits; the spare bits must be zero, or two texts would decode to the same bytes.
  if (relleno == 2) {
    if (acumulado & 0x0F) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(acumulado >> 4));
  } else if (relleno == 1) {
    if (acumulado & 0x03) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(acumulado >> 10));
    bytes.push_back(static_cast<unsigned char>(acumulado >> 2));
  }
  return bytes;
}

}  // namespace sendal
