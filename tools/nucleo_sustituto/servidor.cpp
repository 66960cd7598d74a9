#include "servidor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <expected>
#include <iostream>
#include <list>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string_view>

#include "comun/descriptor.h"
#include "protocolos.h"

// One thread, one poll loop. Each connection keeps one buffer per direction and stops reading a side
// while the bytes it sent are still waiting for the other side, so nothing grows without bound.
namespace sendal::sustituto {
namespace {

// Only SOCKS passes through Peticion. HTTP goes from Saludo straight to Reenvio, and an API
// connection stays in Saludo until it closes.
enum class Fase { Saludo, Peticion, Reenvio };

// State of one client and, once its handshake succeeds, of its destination. Each fin flag means
// that side will send no more; each cerrado flag means we have already shut down our writing
// towards that side, so it is done once.
struct Conexion {
  TipoEntrada tipo;
  std::string etiqueta;
  Descriptor cliente{};
  Descriptor destino{};
  Fase fase = Fase::Saludo;
  std::string recibido{};  // handshake bytes not yet understood
  std::string hacia_cliente{};
  std::string hacia_destino{};
  bool fin_cliente = false;
  bool fin_destino = false;
  bool cerrado_cliente = false;
  bool cerrado_destino = false;
  bool cerrar_al_vaciar = false;  // an answer or a refusal: close once it has gone out
  // Set anywhere during a round; the entry stays in the list until the round's end, because the
  // poll results are matched to connections by position.
  bool terminada = false;
};

struct Escucha {
  Entrada entrada;
  Descriptor socket;
};

class Servidor {
 public:
  // Counters start at zero so that statistics list every proxy inbound before it has traffic. API
  // listeners get none, and inbounds with the same tag share one pair.
  explicit Servidor(std::vector<Escucha> escuchas) : escuchas_(std::move(escuchas)) {
    contadores_["outbound>>>proxy>>>traffic>>>uplink"] = 0;
    contadores_["outbound>>>proxy>>>traffic>>>downlink"] = 0;
    for (const auto& escucha : escuchas_) {
      if (escucha.entrada.tipo == TipoEntrada::Api) continue;
      contadores_[nombre_entrada(escucha.entrada.etiqueta, "uplink")] = 0;
      contadores_[nombre_entrada(escucha.entrada.etiqueta, "downlink")] = 0;
    }
  }

  [[noreturn]] void servir() {
    while (true) {
      // Rebuilt each round because the wanted events depend on the buffers. The layout is the
      // listeners first, then two entries per connection, client before destination: with two
      // listeners, the first connection has indexes 2 and 3, the second 4 and 5.
      std::vector<pollfd> vigilados;
      for (const auto& escucha : escuchas_) vigilados.push_back({escucha.socket.numero(), POLLIN, 0});
      for (const auto& conexion : conexiones_) {
        vigilados.push_back({conexion.cliente.numero(), eventos_cliente(conexion), 0});
        vigilados.push_back({conexion.destino.numero(), eventos_destino(conexion), 0});
      }
      // After a failure, such as a signal interrupting the wait, revents say nothing usable, so
      // the round starts again.
      if (::poll(vigilados.data(), vigilados.size(), -1) < 0) continue;

      std::size_t i = 0;
      for (auto& escucha : escuchas_) {
        if (vigilados[i++].revents != 0) aceptar(escucha);
      }
      // New connections were appended after the poll set was built; they wait for the next round.
      auto conexion = conexiones_.begin();
      for (; i < vigilados.size(); i += 2, ++conexion) atender(*conexion, vigilados[i].revents, vigilados[i + 1].revents);
      // Must come after the loop above: removing an entry earlier would shift later connections
      // onto another one's events.
      conexiones_.remove_if([](const Conexion& c) { return c.terminada; });
    }
  }

 private:
  // The tag "entrada" with "uplink" gives "inbound>>>entrada>>>traffic>>>uplink". The constructor
  // and the counting code must build the same key, or a second counter would appear.
  static std::string nombre_entrada(const std::string& etiqueta, std::string_view sentido) {
    return "inbound>>>" + etiqueta + ">>>traffic>>>" + std::string(sentido);
  }

  static short eventos_cliente(const Conexion& c) {
    short eventos = 0;
    // While relaying, the client is not read until the destination has taken its pending bytes.
    // During the handshake reading goes on, since the parsers need more input.
    const bool espera_destino = c.fase == Fase::Reenvio && !c.hacia_destino.empty();
    if (!c.fin_cliente && !c.cerrar_al_vaciar && !espera_destino) eventos |= POLLIN;
    if (!c.hacia_cliente.empty()) eventos |= POLLOUT;
    return eventos;
  }

  static short eventos_destino(const Conexion& c) {
    short eventos = 0;
    // The same brake in the other direction: nothing more is read from the destination while the
    // client still has bytes to take.
    if (!c.fin_destino && c.hacia_cliente.empty()) eventos |= POLLIN;
    if (!c.hacia_destino.empty()) eventos |= POLLOUT;
    return eventos;
  }

  void aceptar(Escucha& escucha) {
    // The listener is non-blocking, so a client that vanished between poll and this call cannot
    // stall the loop. The accepted socket needs its own flag, because Linux does not inherit it
    // from the listener.
    const int socket = ::accept4(escucha.socket.numero(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) return;
    conexiones_.push_back({.tipo = escucha.entrada.tipo, .etiqueta = escucha.entrada.etiqueta, .cliente = Descriptor(socket)});
  }

  // Handles one round of events for a connection: reads, then sends, then decides on half-closes
  // and the end. Bytes read into an empty buffer wait for the next round, since POLLOUT was not
  // requested for them.
  void atender(Conexion& c, short eventos_cliente, short eventos_destino) {
    if ((eventos_cliente | eventos_destino) & (POLLERR | POLLNVAL)) {
      c.terminada = true;
      return;
    }
    // A hang-up is also read, so that bytes still queued are collected and recv can report the
    // end.
    if (eventos_cliente & (POLLIN | POLLHUP)) leer_cliente(c);
    if (eventos_destino & (POLLIN | POLLHUP)) leer_destino(c);
    if (eventos_cliente & POLLOUT) enviar(c.cliente, c.hacia_cliente, c);
    if (eventos_destino & POLLOUT) enviar(c.destino, c.hacia_destino, c);

    // A side that ended is passed on as a half-close once its last bytes have gone out.
    if (c.fin_cliente && c.hacia_destino.empty() && c.destino.valido() && !c.cerrado_destino) {
      ::shutdown(c.destino.numero(), SHUT_WR);
      c.cerrado_destino = true;
    }
    if (c.fin_destino && c.hacia_cliente.empty() && !c.cerrado_cliente) {
      ::shutdown(c.cliente.numero(), SHUT_WR);
      c.cerrado_cliente = true;
    }
    const bool vaciada = c.hacia_cliente.empty() && c.hacia_destino.empty();
    // Three endings: an answer or refusal has gone out; the client stopped before its handshake
    // finished; or both sides ended and both buffers are empty. One side ending alone keeps the
    // relay open for the other direction.
    if ((c.cerrar_al_vaciar && c.hacia_cliente.empty()) || (c.fase != Fase::Reenvio && c.fin_cliente) ||
        (c.fin_cliente && c.fin_destino && vaciada)) {
      c.terminada = true;
    }
  }

  // Reads what is ready; empty means the end of the stream or an error, which end the side alike.
  static std::string leer(const Descriptor& socket, bool& fin, Conexion& c) {
    std::array<char, 64 * 1024> bloque;
    const ssize_t leido = ::recv(socket.numero(), bloque.data(), bloque.size(), 0);
    // Nothing to read yet is not an end: fin stays false and the caller just sees empty data.
    if (leido < 0 && (errno == EAGAIN || errno == EINTR)) return {};
    if (leido < 0) c.terminada = true;
    if (leido <= 0) {
      fin = true;
      return {};
    }
    return std::string(bloque.data(), static_cast<std::size_t>(leido));
  }

  void leer_cliente(Conexion& c) {
    auto datos = leer(c.cliente, c.fin_cliente, c);
    if (datos.empty()) return;
    if (c.fase == Fase::Reenvio) {
      subir(c, datos);
    } else {
      c.recibido += datos;
      avanzar(c);
    }
  }

  void leer_destino(Conexion& c) {
    auto datos = leer(c.destino, c.fin_destino, c);
    if (datos.empty()) return;
    // Counted on arrival from the destination, before the client has received the bytes. Our own
    // handshake replies are put in hacia_cliente directly and so are not counted.
    contadores_["outbound>>>proxy>>>traffic>>>downlink"] += datos.size();
    contadores_[nombre_entrada(c.etiqueta, "downlink")] += datos.size();
    c.hacia_cliente += datos;
  }

  // Queues bytes for the destination and counts them as uplink. Everything meant for the
  // destination passes here, including a rewritten HTTP header, which counts with its new length.
  void subir(Conexion& c, std::string_view datos) {
    contadores_["outbound>>>proxy>>>traffic>>>uplink"] += datos.size();
    contadores_[nombre_entrada(c.etiqueta, "uplink")] += datos.size();
    c.hacia_destino += datos;
  }

  static void enviar(const Descriptor& socket, std::string& pendiente, Conexion& c) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error for this connection instead of a
    // SIGPIPE that would end the process.
    const ssize_t enviado = ::send(socket.numero(), pendiente.data(), pendiente.size(), MSG_NOSIGNAL);
    if (enviado < 0) {
      if (errno != EAGAIN && errno != EINTR) c.terminada = true;
      return;
    }
    // send may take only part; the remainder keeps the buffer non-empty, which makes the next
    // round ask for POLLOUT again.
    pendiente.erase(0, static_cast<std::size_t>(enviado));
  }

  // Ends a connection with a last message, also used for the successful statistics answer. With
  // empty text and nothing else pending, the connection ends in the same round.
  void rechazar(Conexion& c, std::string respuesta) {
    c.hacia_cliente += respuesta;
    c.cerrar_al_vaciar = true;
  }

  void avanzar(Conexion& c) {
    switch (c.tipo) {
      case TipoEntrada::Api: return avanzar_api(c);
      case TipoEntrada::Socks: return avanzar_socks(c);
      case TipoEntrada::Http: return avanzar_http(c);
    }
  }

  void avanzar_api(Conexion& c) {
    if (c.recibido.find('\n') == std::string::npos) return;
    if (c.recibido != PETICION_ESTADISTICAS) return rechazar(c, "");
    nlohmann::ordered_json estadisticas = nlohmann::ordered_json::array();
    for (const auto& [nombre, valor] : contadores_) {
      nlohmann::ordered_json contador{{"name", nombre}};
      if (valor != 0) contador["value"] = valor;
      estadisticas.push_back(std::move(contador));
    }
    std::shuffle(estadisticas.begin(), estadisticas.end(), azar_);
    rechazar(c, nlohmann::ordered_json{{"stat", estadisticas}}.dump(4) + "\n");
  }

  void avanzar_socks(Conexion& c) {
    if (c.fase == Fase::Saludo) {
      const auto saludo = leer_saludo_socks(c.recibido);
      if (saludo.lectura == Lectura::Invalida) return rechazar(c, "");
      if (saludo.lectura == Lectura::Incompleta) return;
      c.hacia_cliente += std::string("\x05\x00", 2);
      c.recibido.erase(0, saludo.consumidos);
      // No return here: a client may send greeting and request together, and the rest of the
      // buffer must be parsed now, as no further read event may come.
      c.fase = Fase::Peticion;
    }
    const auto peticion = leer_peticion_socks(c.recibido);
    // The length is explicit because the reply contains zero bytes that would end a C string. Its
    // 10 bytes are version, code, reserved byte, address type, four address bytes and two port
    // bytes.
    if (peticion.lectura == Lectura::Invalida) return rechazar(c, std::string("\x05\x07\x00\x01\0\0\0\0\0\0", 10));
    if (peticion.lectura == Lectura::Incompleta) return;
    auto destino = conectar(peticion.destino);
    if (!destino) {
      // 0x02: not allowed by the rules; 0x05: refused by the destination.
      const char codigo = destino.error() == EPERM ? '\x02' : '\x05';
      return rechazar(c, std::string("\x05") + codigo + std::string("\x00\x01\0\0\0\0\0\0", 8));
    }
    c.destino = std::move(*destino);
    c.hacia_cliente += std::string("\x05\x00\x00\x01\0\0\0\0\0\0", 10);
    c.fase = Fase::Reenvio;
    // Bytes sent early already belong to the destination: an IPv4 request takes 10 bytes, so with
    // 15 received the last 5 are forwarded. The view points into recibido, so clearing must come
    // afterwards.
    subir(c, std::string_view(c.recibido).substr(peticion.consumidos));
    c.recibido.clear();
  }

  void avanzar_http(Conexion& c) {
    const auto peticion = leer_peticion_http(c.recibido);
    if (peticion.lectura == Lectura::Invalida) return rechazar(c, "HTTP/1.1 400 Bad Request\r\n\r\n");
    if (peticion.lectura == Lectura::Incompleta) return;
    auto destino = conectar(peticion.destino);
    if (!destino) {
      return rechazar(c, destino.error() == EPERM ? "HTTP/1.1 403 Forbidden\r\n\r\n" : "HTTP/1.1 502 Bad Gateway\r\n\r\n");
    }
    c.destino = std::move(*destino);
    if (peticion.tunel) c.hacia_cliente += "HTTP/1.1 200 Connection established\r\n\r\n";
    c.fase = Fase::Reenvio;
    // The rewritten header must precede whatever followed it, such as the start of a body. For
    // CONNECT para_destino is empty and only the early tunnel bytes are sent.
    subir(c, peticion.para_destino + c.recibido.substr(peticion.consumidos));
    c.recibido.clear();
  }

  // Loopback only; EPERM for anything else. The connect blocks, which on loopback is immediate.
  static std::expected<Descriptor, int> conectar(const Destino& destino) {
    const auto direccion = direccion_local(destino.host);
    if (!direccion) return std::unexpected(EPERM);
    sockaddr_storage dir{};
    socklen_t largo = 0;
    // Trying the text as IPv4 selects the family; direccion_local returns only numeric addresses,
    // so a failure here means IPv6.
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&dir); ::inet_pton(AF_INET, direccion->c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(destino.puerto);
      largo = sizeof(sockaddr_in);
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&dir);
      ::inet_pton(AF_INET6, direccion->c_str(), &v6->sin6_addr);
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(destino.puerto);
      largo = sizeof(sockaddr_in6);
    }
    Descriptor socket(::socket(dir.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valido()) return std::unexpected(errno);
    if (::connect(socket.numero(), reinterpret_cast<sockaddr*>(&dir), largo) != 0) return std::unexpected(errno);
    // Set only after connecting: on a non-blocking socket connect could return EINPROGRESS, which
    // the line above would take for a failure.
    if (::fcntl(socket.numero(), F_SETFL, O_NONBLOCK) != 0) return std::unexpected(errno);
    return socket;
  }

  std::vector<Escucha> escuchas_;
  std::list<Conexion> conexiones_;
  std::map<std::string, std::uint64_t> contadores_;
  std::mt19937 azar_{std::random_device{}()};
};

std::expected<Descriptor, std::string> abrir_escucha(const Entrada& entrada) {
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(entrada.puerto);
  if (::inet_pton(AF_INET, entrada.direccion.c_str(), &dir.sin_addr) != 1 || !direccion_local(entrada.direccion)) {
    return std::unexpected("solo se escucha en direcciones de loopback IPv4: " + entrada.direccion);
  }
  Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int si = 1;
  // A stop and a start follow each other quickly in tests; connections in TIME_WAIT must not block the port.
  ::setsockopt(socket.numero(), SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
  if (!socket.valido() || ::bind(socket.numero(), reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 ||
      ::listen(socket.numero(), 64) != 0) {
    return std::unexpected(entrada.direccion + ":" + std::to_string(entrada.puerto) + ": " + std::strerror(errno));
  }
  return socket;
}

}  // namespace

// All listeners are opened before any is served, so one failure means that no client is accepted.
// An empty list is no error: the loop then waits without end.
int servir(const std::vector<Entrada>& entradas) {
  std::vector<Escucha> escuchas;
  for (const auto& entrada : entradas) {
    auto socket = abrir_escucha(entrada);
    if (!socket) {
      std::cerr << "xray: no se puede escuchar en " << socket.error() << '\n';
      return 1;
    }
    escuchas.push_back({entrada, std::move(*socket)});
  }
  Servidor(std::move(escuchas)).servir();
}

}  // namespace sendal::sustituto
