#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "catalog/cancelacion.h"
#include "catalog/raices_confiables.h"

namespace sendal {

// Largest body accepted; a longer one is a failed fetch.
inline constexpr std::size_t LIMITE_CUERPO = 10'485'760;

inline constexpr std::string_view AGENTE_USUARIO =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 "
    "Safari/537.36";

// Where a fetch failed.
enum class PasoDescarga : std::uint8_t { Nombre, Conexion, Tls, Espera, Respuesta, Cuerpo, Cancelada };

// Why a fetch failed, for the line on standard error that explains it; the page only ever shows its
// fixed texts. For TLS, the certificate check's own error and the issuer of the certificate it failed on:
// a certificate that does not chain to the trusted roots is what an intercepting network shows.
struct FalloDescarga {
  PasoDescarga paso;
  std::string causa;

  bool operator==(const FalloDescarga&) const = default;
};

// There is no overall deadline and no speed limit: a slow transfer that keeps receiving is never cut.
struct TiemposHttp {
  std::chrono::seconds conexion{12};  // per TCP connection attempt (the TLS handshake is a read)
  std::chrono::seconds lectura{12};   // longest silence from the server: TLS handshake, headers and body alike
};

// GET over HTTP/1.1 inside TLS, https only (redirects too, at most 5), no proxy, trusting only the
// given roots with host names checked. Connections live as long as the client and no longer, so
// a new client shares nothing with an earlier one. A `cancelacion`, when given, must outlive the client.
class ClienteHttp {
 public:
  ClienteHttp(RaicesConfiables raices, TiemposHttp tiempos, const Cancelacion* cancelacion = nullptr);
  ClienteHttp(const ClienteHttp&) = delete;
  ClienteHttp& operator=(const ClienteHttp&) = delete;
  ~ClienteHttp();

  // libcurl's handles and the sockets of the connection attempts, kept out of this header.
  struct Transferencia;

 private:
  friend std::expected<std::string, FalloDescarga> descargar_texto(ClienteHttp& cliente, const std::string& url);

  std::unique_ptr<Transferencia> transferencia_;
};

// "<step>: <cause>", for example "conexion: Connection refused (os error 111)".
[[nodiscard]] std::string texto(const FalloDescarga& fallo);

// The body as UTF-8 text (invalid sequences become U+FFFD), or why the fetch failed: name, connection,
// TLS, a wait, redirects, status 400 or higher, body over the limit or broken off, or a cancellation.
[[nodiscard]] std::expected<std::string, FalloDescarga> descargar_texto(ClienteHttp& cliente, const std::string& url);

}  // namespace sendal
