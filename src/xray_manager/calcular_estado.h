#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "xray_manager/conexion_nucleo.h"
#include "xray_manager/estado.h"

namespace sendal {

// How long each of the two queries of a connected call may take: a child that hangs counts as a failed
// query, so a poll can never hold up the commands behind it for longer than twice this.
inline constexpr std::chrono::milliseconds PLAZO_CONSULTA{2000};

// What calcular_estado reaches outside through; production uses the defaults, tests their own.
struct EntornoEstado {
  std::filesystem::path programa_nft = "nft";
  std::chrono::milliseconds plazo_consulta = PLAZO_CONSULTA;
  std::function<std::chrono::steady_clock::time_point()> reloj_monotono = std::chrono::steady_clock::now;
  std::function<std::chrono::system_clock::time_point()> reloj_pared = std::chrono::system_clock::now;
};

// The state of the connection now. While a live core is held it queries the counters of `nucleo` (the
// executable the core was started from) and the kill-switch probe, both as child processes, and computes
// the rates against the previous sample. Never fails: what cannot be had is read as zero, empty or
// disconnected.
[[nodiscard]] Estado calcular_estado(ConexionNucleo& conexion, const std::filesystem::path& nucleo,
                                     const EntornoEstado& entorno = {});

// Whether a core is held and still running; a failed question reads as a core that died.
[[nodiscard]] bool nucleo_vivo(ConexionNucleo& conexion);

// Bytes per second from two cumulative counts `segundos` apart: 0 for an interval under 0.3 s or a
// count that went down, truncated toward zero and capped at the largest value.
[[nodiscard]] std::uint64_t tasa(std::uint64_t actual, std::uint64_t anterior, double segundos);

}  // namespace sendal
