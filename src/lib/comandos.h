#pragma once

#include <memory>

#include "lib/estado_aplicacion.h"
#include "shell/registro_comandos.h"

namespace sendal {

// The commands the page may call, bound to the shared application state.
[[nodiscard]] shell::RegistroComandos registro_de_comandos(std::shared_ptr<EstadoAplicacion> estado);

}  // namespace sendal
