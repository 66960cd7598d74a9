/*
 * Decides from the bytes received so far whether a SOCKS5 or HTTP proxy handshake is complete and
 * which destination it names. The parsers keep no state: the caller passes its whole buffer again
 * after each read while the answer is Incompleta, then drops consumidos bytes and treats the rest
 * as payload. The SOCKS5 greeting must be removed from the buffer before the request is parsed. No
 * parser judges whether the destination may be reached; direccion_local does that separately, on
 * the host text.
 */
#include "protocolos.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

namespace sendal::sustituto {
namespace {

// Applies only while the blank line that ends the header has not been found; it keeps an endless
// header from growing the caller's buffer.
constexpr std::size_t MAXIMO_CABECERA = 64 * 1024;

Peticion invalida() { return {.lectura = Lectura::Invalida}; }

std::optional<std::uint16_t> leer_puerto(std::string_view texto) {
  unsigned valor = 0;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // from_chars stops at the first character that is not a digit, so the end check is what rejects
  // "80a". Empty text, 0 and 65536 fail too.
  if (error != std::errc() || fin != texto.data() + texto.size() || valor == 0 || valor > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(valor);
}

// "host:port" or "[v6]:port".
std::optional<Destino> leer_autoridad(std::string_view autoridad, std::uint16_t puerto_por_defecto) {
  std::string_view host = autoridad;
  std::string_view puerto;
  // Brackets separate an IPv6 address's own colons from the port: "[::1]:8080" gives "::1" and
  // 8080, while "[::1]" leaves the port to the default.
  if (autoridad.starts_with('[')) {
    const auto cierre = autoridad.find(']');
    if (cierre == std::string_view::npos) return std::nullopt;
    host = autoridad.substr(1, cierre - 1);
    const auto resto = autoridad.substr(cierre + 1);
    if (!resto.empty() && !resto.starts_with(':')) return std::nullopt;
    if (!resto.empty()) puerto = resto.substr(1);
  } else if (const auto dos_puntos = autoridad.rfind(':'); dos_puntos != std::string_view::npos) {
    host = autoridad.substr(0, dos_puntos);
    puerto = autoridad.substr(dos_puntos + 1);
  }
  if (host.empty()) return std::nullopt;
  if (puerto.empty()) return Destino{std::string(host), puerto_por_defecto};
  const auto numero = leer_puerto(puerto);
  if (!numero) return std::nullopt;
  return Destino{std::string(host), *numero};
}

// Plain char may be signed; without the cast, bytes from 0x80 up would turn negative and spoil
// lengths and ports.
std::uint8_t byte(std::string_view datos, std::size_t i) { return static_cast<std::uint8_t>(datos[i]); }

}  // namespace

Peticion leer_saludo_socks(std::string_view recibido) {
  if (recibido.size() < 2) return {};
  if (byte(recibido, 0) != 5) return invalida();
  // The second byte counts the methods that follow: 05 01 00 takes 2 + 1 = 3 bytes.
  const std::size_t largo = 2 + byte(recibido, 1);
  if (recibido.size() < largo) return {};
  return {.lectura = Lectura::Lista, .consumidos = largo};
}

Peticion leer_peticion_socks(std::string_view recibido) {
  // Five bytes reach the address type at index 3 and a domain's length at index 4.
  if (recibido.size() < 5) return {};
  if (byte(recibido, 0) != 5 || byte(recibido, 1) != 1 || byte(recibido, 2) != 0) return invalida();
  Peticion peticion{.lectura = Lectura::Lista};
  std::size_t inicio_puerto = 0;
  switch (byte(recibido, 3)) {
    case 1: {
      inicio_puerto = 4 + 4;
      if (recibido.size() < inicio_puerto + 2) return {};
      char texto[INET_ADDRSTRLEN];
      ::inet_ntop(AF_INET, recibido.data() + 4, texto, sizeof texto);
      peticion.destino.host = texto;
      break;
    }
    case 3: {
      // "localhost" has length 9, so its port starts at 14 and the request takes 16 bytes.
      const std::size_t largo = byte(recibido, 4);
      inicio_puerto = 5 + largo;
      if (recibido.size() < inicio_puerto + 2) return {};
      peticion.destino.host = std::string(recibido.substr(5, largo));
      break;
    }
    case 4: {
      inicio_puerto = 4 + 16;
      if (recibido.size() < inicio_puerto + 2) return {};
      char texto[INET6_ADDRSTRLEN];
      ::inet_ntop(AF_INET6, recibido.data() + 4, texto, sizeof texto);
      peticion.destino.host = texto;
      break;
    }
    default: return invalida();
  }
  // The port is big-endian: 0x1F 0x90 gives 31 * 256 + 144 = 8080.
  peticion.destino.puerto =
      static_cast<std::uint16_t>(byte(recibido, inicio_puerto) << 8 | byte(recibido, inicio_puerto + 1));
  peticion.consumidos = inicio_puerto + 2;
  return peticion;
}

Peticion leer_peticion_http(std::string_view recibido) {
  const auto fin_cabecera = recibido.find("\r\n\r\n");
  if (fin_cabecera == std::string_view::npos) return recibido.size() > MAXIMO_CABECERA ? invalida() : Peticion{};
  const auto fin_linea = recibido.find("\r\n");
  const auto linea = recibido.substr(0, fin_linea);
  const auto espacio1 = linea.find(' ');
  const auto espacio2 = linea.rfind(' ');
  if (espacio1 == std::string_view::npos || espacio2 == espacio1) return invalida();
  const auto metodo = linea.substr(0, espacio1);
  const auto objetivo = linea.substr(espacio1 + 1, espacio2 - espacio1 - 1);
  const auto version = linea.substr(espacio2 + 1);

  Peticion peticion{.lectura = Lectura::Lista, .consumidos = fin_cabecera + 4};
  if (metodo == "CONNECT") {
    const auto destino = leer_autoridad(objetivo, 443);
    if (!destino) return invalida();
    peticion.destino = *destino;
    peticion.tunel = true;
    return peticion;
  }
  constexpr std::string_view ESQUEMA = "http://";
  if (!objetivo.starts_with(ESQUEMA)) return invalida();
  const auto resto = objetivo.substr(ESQUEMA.size());
  const auto barra = resto.find('/');
  const auto destino = leer_autoridad(resto.substr(0, barra), 80);
  if (!destino) return invalida();
  peticion.destino = *destino;
  const auto ruta = barra == std::string_view::npos ? std::string_view("/") : resto.substr(barra);
  peticion.para_destino = std::string(metodo) + " " + std::string(ruta) + " " + std::string(version) +
                          std::string(recibido.substr(fin_linea, fin_cabecera + 4 - fin_linea));
  return peticion;
}

std::optional<std::string> direccion_local(const std::string& host) {
  if (host == "localhost") return "127.0.0.1";
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    if ((ntohl(v4.s_addr) >> 24) == 127) return host;
    return std::nullopt;
  }
  in6_addr v6{};
  // Names other than "localhost" are not resolved; they fail both conversions and are refused.
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6)) return host;
  return std::nullopt;
}

}  // namespace sendal::sustituto
