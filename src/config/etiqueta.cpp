#include "config/etiqueta.h"

#include "config/caracteres.h"
#include "config/lector_utf8.h"
#include "config/porcentaje.h"
#include "config/utf8.h"

namespace sendal {

std::string etiqueta_limpia(std::string_view fragmento, std::string_view host, std::uint16_t puerto) {
  std::string etiqueta;
  std::size_t guardados = 0;
  BytesPorcentaje fuente(fragmento);
  while (guardados < MAXIMO_CARACTERES_ETIQUETA && !fuente.vacia()) {
    const char32_t caracter = leer_caracter(fuente);
    if (es_control(caracter)) continue;
    anadir_utf8(etiqueta, caracter);
    ++guardados;
  }
  if (etiqueta.empty()) {
    etiqueta.append(host).append(":").append(std::to_string(puerto));
  }
  return etiqueta;
}

}  // namespace sendal
