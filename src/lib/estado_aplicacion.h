#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "comun/cerrojo.h"
#include "comun/descriptor.h"
#include "proteccion/proxy_sistema.h"
#include "xray_manager/conexion_nucleo.h"

namespace sendal {

// The one record the commands share. The paths and the proxy backend are fixed at start-up; every
// mutable field sits behind its own lock and is never written to disk, so each run starts empty with
// catalog version 0.
struct EstadoAplicacion {
  const std::filesystem::path ruta_nucleo;
  const std::filesystem::path ruta_config;
  const std::filesystem::path ruta_proxy_anterior;
  // Connect, disconnect and both restores change the system proxy through this one. Only the command
  // thread and the start and end of the program use it, never two at once.
  const std::unique_ptr<ProxySistema> proxy;
  // The lock that keeps a second start of the same user away from these files; empty when the data
  // directory could not be used. Released last, after the state's own release.
  const Descriptor instancia{};
  Cerrojo<std::uint32_t> version_aceptada{0};
  // The core process and the records of the current connection.
  ConexionNucleo conexion{};
  // The release is done once: where the program ends, on the command thread; else when the state goes.
  std::once_flag liberado{};

  // Releasing the state stops the core and consumes a leftover saved proxy record.
  ~EstadoAplicacion();
};

// Stops the core, then restores the saved system-proxy settings if their file exists; only the first
// call does anything.
void liberar_estado(EstadoAplicacion& estado);

}  // namespace sendal
