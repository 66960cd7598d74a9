#include "xray_manager/calcular_estado.h"

#include <cmath>
#include <limits>

#include "xray_manager/trafico.h"

namespace sendal {
namespace {

constexpr double INTERVALO_MINIMO = 0.3;

Estado desconectado(ConexionNucleo& conexion) {
  vaciar(conexion.muestra_anterior);
  return {};
}

// Whole seconds from `desde` to `hasta`; empty when `hasta` comes first.
std::optional<std::uint64_t> segundos_entre(std::chrono::system_clock::time_point desde,
                                            std::chrono::system_clock::time_point hasta) {
  if (hasta < desde) return std::nullopt;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(hasta - desde).count());
}

void poner_inicio(Estado& estado, ConexionNucleo& conexion, const EntornoEstado& entorno) {
  auto inicio = conexion.inicio_conexion.bloquear();
  if (inicio.roto() || !inicio->has_value()) return;
  estado.inicio_unix = segundos_entre(std::chrono::system_clock::time_point{}, **inicio);
  estado.duracion_s = segundos_entre(**inicio, entorno.reloj_pared());
}

// The probe and the node come last; with a broken sample lock the caller still holds that lock here.
void completar(Estado& estado, ConexionNucleo& conexion, const EntornoEstado& entorno) {
  estado.protecciones = sondear_protecciones(entorno.programa_nft, entorno.plazo_consulta);
  auto nodo = conexion.nodo_actual.bloquear();
  if (!nodo.roto() && nodo->has_value()) estado.nodo = (*nodo)->label;
}

}  // namespace

bool nucleo_vivo(ConexionNucleo& conexion) {
  // A broken lock is used all the same.
  auto proceso = conexion.proceso_nucleo.bloquear();
  if (!proceso->has_value()) return false;
  const auto fin = (*proceso)->terminado();
  return fin && !*fin;
}

std::uint64_t tasa(std::uint64_t actual, std::uint64_t anterior, double segundos) {
  if (!(segundos >= INTERVALO_MINIMO) || actual <= anterior) return 0;
  const double por_segundo = static_cast<double>(actual - anterior) / segundos;
  // 2^64 is exactly representable; anything at or above it does not fit.
  if (por_segundo >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(por_segundo);
}

Estado calcular_estado(ConexionNucleo& conexion, const std::filesystem::path& nucleo, const EntornoEstado& entorno) {
  if (!nucleo_vivo(conexion)) return desconectado(conexion);

  const auto trafico = consultar_trafico(nucleo, entorno.plazo_consulta);
  const auto ahora = entorno.reloj_monotono();
  Estado estado{.conectado = true, .subida_bytes = trafico.subida, .bajada_bytes = trafico.bajada};
  {
    auto muestra = conexion.muestra_anterior.bloquear();
    if (muestra.roto()) {
      // Rates 0, the sample untouched, no start time; the lock stays held until the answer is built.
      completar(estado, conexion, entorno);
      return estado;
    }
    if (muestra->has_value()) {
      const auto transcurrido = std::max(ahora - (*muestra)->instante, std::chrono::steady_clock::duration::zero());
      const double segundos = std::chrono::duration<double>(transcurrido).count();
      estado.subida_bps = tasa(trafico.subida, (*muestra)->subida, segundos);
      estado.bajada_bps = tasa(trafico.bajada, (*muestra)->bajada, segundos);
    }
    *muestra = MuestraTrafico{ahora, trafico.subida, trafico.bajada};
  }
  poner_inicio(estado, conexion, entorno);
  completar(estado, conexion, entorno);
  return estado;
}

}  // namespace sendal
