#pragma once

#include <memory>

#include "lib/directorio_datos.h"
#include "proteccion/proxy_sistema.h"

namespace sendal {

// The system-proxy backend this build was made with (SENDAL_PROXY_SISTEMA): the one that refuses and
// changes nothing, or the backend of the desktop this session runs.
[[nodiscard]] std::unique_ptr<ProxySistema> proxy_elegido(const LeerVariable& variable);

}  // namespace sendal
