#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sendal::sustituto {

enum class TipoEntrada { Socks, Http, Api };

// One listener of the configuration document's inbounds.
struct Entrada {
  TipoEntrada tipo;
  std::string etiqueta;
  std::string direccion;
  std::uint16_t puerto = 0;
};

// Opens the listeners and serves until the process is killed. Returns only when a listener cannot be
// opened, with the message already on standard error.
[[nodiscard]] int servir(const std::vector<Entrada>& entradas);

// The API's whole protocol: this line in, the statistics document out, then the connection closes.
inline constexpr const char* PETICION_ESTADISTICAS = "statsquery\n";

}  // namespace sendal::sustituto
