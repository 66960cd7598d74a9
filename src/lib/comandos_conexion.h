#pragma once

#include <string_view>

#include "lib/estado_aplicacion.h"
#include "shell/registro_comandos.h"

namespace sendal {

// The three commands of the connection. Each answers the JSON text of the state or an error text. The
// state's poll also ends a connection whose core has stopped by itself, as a disconnect would.
[[nodiscard]] shell::RespuestaComando responder_estado(EstadoAplicacion& estado);
[[nodiscard]] shell::RespuestaComando conectar(EstadoAplicacion& estado, std::string_view enlace);
[[nodiscard]] shell::RespuestaComando desconectar(EstadoAplicacion& estado);

}  // namespace sendal
