#include "lib/proxy_elegido.h"

#include <string>

#include "ajustes.h"
#include "proteccion/proxy_del_escritorio.h"
#include "proteccion/proxy_rechazo.h"

namespace sendal {

std::unique_ptr<ProxySistema> proxy_elegido(const LeerVariable& variable) {
  // A build without the desktop backend does not even link it.
  if constexpr (ajustes::PROXY_SISTEMA == "escritorio") {
    const char* escritorio = variable("XDG_CURRENT_DESKTOP");
    return proxy_del_escritorio(escritorio != nullptr ? escritorio : "", directorio_configuracion(variable));
  } else {
    return std::make_unique<ProxyRechazo>(std::string(SIN_PROXY_DEL_SISTEMA));
  }
}

}  // namespace sendal
