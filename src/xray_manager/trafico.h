#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace sendal {

// Cumulative bytes through the core's "proxy" outbound.
struct Trafico {
  std::uint64_t subida = 0;
  std::uint64_t bajada = 0;

  friend bool operator==(const Trafico&, const Trafico&) = default;
};

// Sums the statistics query's output: {"stat":[{"name":...,"value":...},...]}. Only names of at least
// 19 bytes that begin with "outbound>>>proxy>>>" count, as upload when they end with "uplink", else
// as download when they end with "downlink". A value counts when it is a non-negative integer number or
// a decimal text of one (an optional "+", digits only); anything else counts 0. Output of any other
// shape is no traffic at all.
[[nodiscard]] Trafico leer_trafico(std::string_view salida);

// Runs `nucleo api statsquery --server=127.0.0.1:10810` and waits for it up to `plazo`. A query that
// cannot start, is still running then (it is killed), exits with another status than 0, prints something
// else or more than 1 MiB counts as no traffic.
[[nodiscard]] Trafico consultar_trafico(const std::filesystem::path& nucleo, std::chrono::milliseconds plazo);

}  // namespace sendal
