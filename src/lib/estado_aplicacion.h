#pragma once

#include <cstdint>
#include <filesystem>

#include "comun/cerrojo.h"

namespace sendal {

// The one record the commands share. The paths are fixed at start-up; every mutable field sits behind
// its own lock and is never written to disk, so each run starts empty with catalog version 0.
struct EstadoAplicacion {
  const std::filesystem::path ruta_nucleo;
  const std::filesystem::path ruta_config;
  const std::filesystem::path ruta_proxy_anterior;
  Cerrojo<std::uint32_t> version_aceptada{0};
};

}  // namespace sendal
