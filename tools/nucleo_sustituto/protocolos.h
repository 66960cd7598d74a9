#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The handshakes the stand-in core understands, as pure functions over the bytes received so far.
namespace sendal::sustituto {

struct Destino {
  std::string host{};
  std::uint16_t puerto = 0;
};

enum class Lectura { Incompleta, Invalida, Lista };

struct Peticion {
  Lectura lectura = Lectura::Incompleta;
  std::size_t consumidos = 0;  // bytes of the handshake itself; what follows belongs to the tunnel
  Destino destino{};
  std::string para_destino{};  // bytes to send the destination first (a rewritten HTTP request)
  bool tunel = false;        // HTTP CONNECT: answer "200" before relaying
};

// SOCKS5 greeting: version 5 and a method list; we always answer "no authentication".
[[nodiscard]] Peticion leer_saludo_socks(std::string_view recibido);

// SOCKS5 CONNECT request with an IPv4, domain or IPv6 destination.
[[nodiscard]] Peticion leer_peticion_socks(std::string_view recibido);

// HTTP proxy request: CONNECT host:port, or a request with an absolute http:// URI, which is rewritten
// to the origin form the destination expects.
[[nodiscard]] Peticion leer_peticion_http(std::string_view recibido);

// The numeric loopback address a destination stands for, or nothing when it is not loopback: the
// stand-in never reaches beyond this machine.
[[nodiscard]] std::optional<std::string> direccion_local(const std::string& host);

}  // namespace sendal::sustituto
