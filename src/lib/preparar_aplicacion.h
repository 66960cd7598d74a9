#pragma once

#include <filesystem>
#include <iostream>
#include <memory>

#include "lib/estado_aplicacion.h"

namespace sendal {

// The start-up hook, given the data directory: creates it, restores system-proxy settings a previous run
// left saved (one line on `avisos` when it does), fixes the three paths and creates the state with every
// slot empty. It never fails; problems surface when a command writes there.
[[nodiscard]] std::shared_ptr<EstadoAplicacion> preparar_aplicacion(const std::filesystem::path& directorio,
                                                                    std::filesystem::path ruta_nucleo,
                                                                    std::ostream& avisos = std::cerr);

}  // namespace sendal
