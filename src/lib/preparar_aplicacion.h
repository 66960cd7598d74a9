#pragma once

#include <expected>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "lib/estado_aplicacion.h"
#include "proteccion/proxy_sistema.h"

namespace sendal {

// Why a start is refused: another Sendal of this user holds the data directory, and its window could not
// be brought to the front.
inline constexpr std::string_view YA_ABIERTO = "ya hay otro Sendal abierto para este usuario y no se pudo traer su ventana al frente";

// The start-up hook, given the data directory and the system-proxy backend: creates the directory, takes
// the lock that makes this the only Sendal using it, restores system-proxy settings a previous run left
// saved (one line on `avisos` when it does), deletes a core configuration it left, fixes the three paths
// and creates the state with every slot empty. Refused only while another Sendal holds the lock, before
// anything in the directory is touched; any other problem surfaces when a command writes there.
[[nodiscard]] std::expected<std::shared_ptr<EstadoAplicacion>, std::string> preparar_aplicacion(
    const std::filesystem::path& directorio, std::filesystem::path ruta_nucleo, std::unique_ptr<ProxySistema> proxy,
    std::ostream& avisos = std::cerr);

}  // namespace sendal
