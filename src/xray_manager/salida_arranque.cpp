#include "xray_manager/salida_arranque.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "comun/caracteres.h"
#include "comun/espacios.h"
#include "comun/plazo.h"
#include "comun/utf8.h"

namespace sendal {

void leer_cola_hasta(Descriptor& lectura, std::chrono::steady_clock::time_point limite, std::size_t maximo,
                     std::string& cola) {
  std::array<char, 16 * 1024> bloque;
  while (lectura.valido()) {
    pollfd vigilado{.fd = lectura.numero(), .events = POLLIN, .revents = 0};
    const int listos = ::poll(&vigilado, 1, milisegundos_hasta(limite));
    if (listos < 0 && errno == EINTR) continue;
    if (listos <= 0) return;
    const ssize_t leido = ::read(lectura.numero(), bloque.data(), bloque.size());
    if (leido < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (leido <= 0) {
      lectura.cerrar();
      return;
    }
    cola.append(bloque.data(), static_cast<std::size_t>(leido));
    if (cola.size() > maximo) cola.erase(0, cola.size() - maximo);
  }
}

std::string ultima_linea(std::string_view salida) {
  while (!salida.empty()) {
    const auto corte = salida.rfind('\n');
    auto linea = corte == std::string_view::npos ? salida : salida.substr(corte + 1);
    salida = corte == std::string_view::npos ? std::string_view() : salida.substr(0, corte);
    std::string limpia;
    while (!linea.empty()) {
      const char32_t caracter = extraer_caracter(linea);
      anadir_utf8(limpia, es_control(caracter) ? U' ' : caracter);
    }
    if (const auto recortada = recortar_espacios(limpia); !recortada.empty()) return std::string(recortada);
  }
  return {};
}

}  // namespace sendal
