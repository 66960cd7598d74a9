// The catalog reader on arbitrary bytes: it must never crash, every refusal must be a single line
// ending in " at line N column M" with a position inside the input, and every catalog it accepts must
// come back unchanged after writing and reading it again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalog/escritor_catalogo.h"
#include "catalog/lector_catalogo.h"

namespace {

// Reads the decimal number that starts `texto` and consumes it; false when there is none.
bool leer_numero(std::string_view& texto, std::size_t& numero) {
  std::size_t digitos = 0;
  numero = 0;
  while (digitos < texto.size() && texto[digitos] >= '0' && texto[digitos] <= '9') {
    numero = numero * 10 + static_cast<std::size_t>(texto[digitos] - '0');
    ++digitos;
  }
  texto.remove_prefix(digitos);
  return digitos > 0 && digitos < 12;
}

bool error_bien_formado(const std::string& error, std::string_view entrada) {
  if (error.find_first_of("\r\n") != std::string::npos) return false;
  const std::size_t marca = error.rfind(" at line ");
  if (marca == std::string::npos || marca == 0) return false;
  std::string_view resto = std::string_view(error).substr(marca + 9);
  std::size_t linea = 0;
  std::size_t columna = 0;
  if (!leer_numero(resto, linea) || !resto.starts_with(" column ")) return false;
  resto.remove_prefix(8);
  if (!leer_numero(resto, columna) || !resto.empty()) return false;
  const auto lineas = static_cast<std::size_t>(std::count(entrada.begin(), entrada.end(), '\n')) + 1;
  return linea >= 1 && linea <= lineas && columna >= 1 && columna <= entrada.size() + 1;
}

[[noreturn]] void fallar(const char* motivo, const std::string& detalle) {
  std::fprintf(stderr, "%s: %s\n", motivo, detalle.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  const std::string_view entrada(reinterpret_cast<const char*>(datos), tamano);
  const auto leido = sendal::leer_catalogo(entrada);
  if (!leido) {
    if (!error_bien_formado(texto(leido.error()), entrada)) fallar("error mal formado", texto(leido.error()));
    return 0;
  }
  const auto releido = sendal::leer_catalogo(sendal::escribir_catalogo(*leido));
  if (!releido) fallar("lo escrito no se vuelve a leer", texto(releido.error()));
  if (*releido != *leido) fallar("lo escrito se lee distinto", sendal::escribir_catalogo(*releido));
  return 0;
}
