#include "xray_manager/trafico.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "comun/json_estricto.h"
#include "comun/proceso.h"
#include "comun/rellenar.h"
#include "comun/utf8.h"
#include "config/configuracion.h"

namespace sendal {
namespace {

constexpr std::string_view PREFIJO = "outbound>>>proxy>>>";

// The real answer is a few hundred bytes per counter; a core that floods its output is cut off here and
// counts as no answer.
constexpr std::size_t LIMITE_SALIDA = 1 << 20;

std::uint64_t leer_numero_texto(std::string_view texto) {
  if (texto.starts_with('+')) texto.remove_prefix(1);
  std::uint64_t valor = 0;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // from_chars takes no sign and no space, and reports an empty text or an overflow as an error.
  if (error != std::errc() || fin != texto.data() + texto.size()) return 0;
  return valor;
}

std::uint64_t valor_de(const nlohmann::json& elemento) {
  if (!elemento.is_object()) return 0;
  const auto valor = elemento.find("value");
  if (valor == elemento.end()) return 0;
  if (valor->is_number_unsigned()) return valor->get<std::uint64_t>();
  if (valor->is_string()) return leer_numero_texto(valor->get_ref<const std::string&>());
  // Negative integers, fractions and every other type.
  return 0;
}

std::string nombre_de(const nlohmann::json& elemento) {
  if (!elemento.is_object()) return {};
  const auto nombre = elemento.find("name");
  return nombre != elemento.end() && nombre->is_string() ? nombre->get<std::string>() : std::string();
}

// The counters of one core cannot reach this, but crafted output could; the sum stops at the top.
void sumar(std::uint64_t& total, std::uint64_t valor) {
  total = valor > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                    : total + valor;
}

}  // namespace

Trafico leer_trafico(std::string_view salida) {
  const auto documento = leer_json_estricto(salida);
  if (!documento.is_object()) return {};
  const auto estadisticas = documento.find("stat");
  if (estadisticas == documento.end() || !estadisticas->is_array()) return {};
  Trafico trafico;
  for (const auto& elemento : *estadisticas) {
    const auto nombre = nombre_de(elemento);
    if (nombre.size() < PREFIJO.size() || !nombre.starts_with(PREFIJO)) continue;
    if (nombre.ends_with("uplink")) {
      sumar(trafico.subida, valor_de(elemento));
    } else if (nombre.ends_with("downlink")) {
      sumar(trafico.bajada, valor_de(elemento));
    }
  }
  return trafico;
}

Trafico consultar_trafico(const std::filesystem::path& nucleo, std::chrono::milliseconds plazo) {
  auto salida = ejecutar_capturando_hasta(
      {.ejecutable = nucleo,
       .argumentos = {"api", "statsquery", rellenar("--server=127.0.0.1:{}", {std::to_string(PUERTO_API)})}},
      std::chrono::steady_clock::now() + plazo, LIMITE_SALIDA);
  if (!salida || !*salida || !(*salida)->fin.exito()) return {};
  return leer_trafico(reparar_utf8(std::move((*salida)->salida)));
}

}  // namespace sendal
