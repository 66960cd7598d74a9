#include "catalog/cliente_http.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "comun/utf8.h"

namespace sendal {

using Reloj = std::chrono::steady_clock;

namespace {

// A socket libcurl opened through us for a connection attempt, and when the attempt began.
struct Intento {
  curl_socket_t zocalo;
  Reloj::time_point inicio;
};

}  // namespace

struct ClienteHttp::Transferencia {
  RaicesConfiables raices;
  TiemposHttp tiempos;
  const Cancelacion* cancelacion;
  std::vector<Intento> intentos{};
  CURL* curl = curl_easy_init();
  CURLM* multi = curl_multi_init();
  bool configurado = false;

  Transferencia(RaicesConfiables r, TiemposHttp t, const Cancelacion* c)
      : raices(std::move(r)), tiempos(t), cancelacion(c) {}
  Transferencia(const Transferencia&) = delete;
  Transferencia& operator=(const Transferencia&) = delete;
  // libcurl closes its sockets through `cerrar_zocalo`, which needs the members above.
  ~Transferencia() {
    curl_easy_cleanup(curl);
    curl_multi_cleanup(multi);
  }

  [[nodiscard]] bool cancelada() const { return cancelacion != nullptr && cancelacion->pedida(); }
};

namespace {

using Transferencia = ClienteHttp::Transferencia;

struct Recepcion {
  CURL* curl;
  std::string cuerpo;
};

// The limit is enforced here because a chunked body announces no length beforehand. Returning less
// than was offered makes libcurl abort the transfer.
std::size_t recibir(char* datos, std::size_t tamano, std::size_t cantidad, void* destino) {
  auto& recepcion = *static_cast<Recepcion*>(destino);
  const std::size_t n = tamano * cantidad;
  if (n > LIMITE_CUERPO - recepcion.cuerpo.size()) return 0;
  if (recepcion.cuerpo.empty()) {
    // Reserving the announced length once spares the copies of a growing buffer.
    curl_off_t anunciado = -1;
    if (curl_easy_getinfo(recepcion.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado) == CURLE_OK &&
        anunciado > 0 && static_cast<std::size_t>(anunciado) <= LIMITE_CUERPO) {
      recepcion.cuerpo.reserve(static_cast<std::size_t>(anunciado));
    }
  }
  recepcion.cuerpo.append(datos, n);
  return n;
}

curl_socket_t abrir_zocalo(void* datos, curlsocktype, curl_sockaddr* direccion) {
  const int zocalo = ::socket(direccion->family, direccion->socktype | SOCK_CLOEXEC, direccion->protocol);
  if (zocalo < 0) return CURL_SOCKET_BAD;
  static_cast<Transferencia*>(datos)->intentos.push_back({zocalo, Reloj::now()});
  return zocalo;
}

int cerrar_zocalo(void* datos, curl_socket_t zocalo) {
  std::erase_if(static_cast<Transferencia*>(datos)->intentos,
                [zocalo](const Intento& intento) { return intento.zocalo == zocalo; });
  return ::close(zocalo);
}

// Applies both waits to every open socket, from the kernel's own view of it. A TCP handshake older than
// `conexion` is broken off, which libcurl takes as a failed attempt and moves on to the next address; a
// connected socket that has received nothing for `lectura` (the kernel counts from the last segment with
// data, or from the handshake) fails the transfer. Answers when to look again, or nothing on failure.
std::optional<Reloj::time_point> revisar(const std::vector<Intento>& intentos, TiemposHttp tiempos,
                                         Reloj::time_point ahora) {
  auto proxima = ahora + tiempos.lectura;
  for (const Intento& intento : intentos) {
    tcp_info info{};
    socklen_t largo = sizeof info;
    if (::getsockopt(intento.zocalo, IPPROTO_TCP, TCP_INFO, &info, &largo) != 0) continue;
    if (info.tcpi_state == TCP_SYN_SENT) {
      const auto limite = intento.inicio + tiempos.conexion;
      if (ahora >= limite) {
        ::shutdown(intento.zocalo, SHUT_RDWR);
      } else {
        proxima = std::min(proxima, limite);
      }
    } else if (info.tcpi_state == TCP_ESTABLISHED) {
      const std::chrono::milliseconds silencio(info.tcpi_last_data_recv);
      if (silencio >= tiempos.lectura) return std::nullopt;
      proxima = std::min(proxima, ahora + (tiempos.lectura - silencio));
    }
  }
  return proxima;
}

int milisegundos_hasta(Reloj::time_point momento, Reloj::time_point ahora) {
  const auto espera = std::chrono::ceil<std::chrono::milliseconds>(momento - ahora).count();
  return static_cast<int>(std::clamp<decltype(espera)>(espera, 1, INT_MAX));
}

// Drives the transfer set on the easy handle to its end. It wakes for libcurl's sockets, for the next
// moment a wait can expire, and for the cancellation.
bool completar(Transferencia& t) {
  if (t.cancelada() || curl_multi_add_handle(t.multi, t.curl) != CURLM_OK) return false;
  const int aviso = t.cancelacion != nullptr ? t.cancelacion->aviso() : -1;
  std::optional<CURLcode> resultado;
  while (!resultado && !t.cancelada()) {
    int activas = 0;
    if (curl_multi_perform(t.multi, &activas) != CURLM_OK) break;
    int restantes = 0;
    while (const CURLMsg* mensaje = curl_multi_info_read(t.multi, &restantes)) {
      if (mensaje->msg == CURLMSG_DONE) resultado = mensaje->data.result;
    }
    if (resultado) break;
    const auto ahora = Reloj::now();
    const auto proxima = revisar(t.intentos, t.tiempos, ahora);
    if (!proxima) break;
    int milisegundos = milisegundos_hasta(*proxima, ahora);
    // Without a descriptor to wake on, a cancellation is noticed within a tenth of a second.
    if (aviso < 0) milisegundos = std::min(milisegundos, 100);
    curl_waitfd espera_aviso{aviso, CURL_WAIT_POLLIN, 0};
    if (curl_multi_poll(t.multi, &espera_aviso, aviso >= 0 ? 1 : 0, milisegundos, nullptr) != CURLM_OK) break;
  }
  curl_multi_remove_handle(t.multi, t.curl);
  return resultado == CURLE_OK;
}

// libcurl loads no roots of its own (see `configurar`); each connection's TLS context gets the shared
// store instead, whatever it held before.
CURLcode poner_raices(CURL*, void* contexto_tls, void* almacen) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(contexto_tls), static_cast<X509_STORE*>(almacen));
  return CURLE_OK;
}

// Every setting must take: a client that could not be set up exactly as intended (for instance one
// that would fall back to the system's roots) is never used.
bool configurar(Transferencia& t) {
  if (t.raices.vacias()) return false;
  CURL* curl = t.curl;
  const std::string agente(AGENTE_USUARIO);
  const CURLcode resultados[] = {
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https"),
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https"),
      curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L),
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L),
      curl_easy_setopt(curl, CURLOPT_USERAGENT, agente.c_str()),
      // An empty proxy turns off the environment's proxy variables; "*" also bypasses any that remain.
      curl_easy_setopt(curl, CURLOPT_PROXY, ""),
      curl_easy_setopt(curl, CURLOPT_NOPROXY, "*"),
      curl_easy_setopt(curl, CURLOPT_CAINFO, static_cast<char*>(nullptr)),
      curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char*>(nullptr)),
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &poner_raices),
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, t.raices.almacen()),
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L),
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L),
      // libcurl's connect timeout would also cover the TLS handshake, which is a read here; `revisar`
      // applies both waits, so libcurl's own is set as far out as it goes (about 24 days).
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX)),
      curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &abrir_zocalo),
      curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &t),
      curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &cerrar_zocalo),
      curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &t),
      // Each fetch on a connection of its own: an idle one kept for later would look like a silent server.
      curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L),
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &recibir),
  };
  return std::ranges::all_of(resultados, [](CURLcode r) { return r == CURLE_OK; });
}

}  // namespace

ClienteHttp::ClienteHttp(RaicesConfiables raices, TiemposHttp tiempos, const Cancelacion* cancelacion)
    : transferencia_(std::make_unique<Transferencia>(std::move(raices), tiempos, cancelacion)) {
  transferencia_->configurado =
      transferencia_->curl != nullptr && transferencia_->multi != nullptr && configurar(*transferencia_);
}

ClienteHttp::~ClienteHttp() = default;

std::optional<std::string> descargar_texto(ClienteHttp& cliente, const std::string& url) {
  Transferencia& t = *cliente.transferencia_;
  if (!t.configurado) return std::nullopt;
  Recepcion recepcion{t.curl, {}};
  long estado = 0;
  if (curl_easy_setopt(t.curl, CURLOPT_URL, url.c_str()) != CURLE_OK ||
      curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &recepcion) != CURLE_OK || !completar(t) ||
      curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &estado) != CURLE_OK || estado >= 400) {
    return std::nullopt;
  }
  return reparar_utf8(std::move(recepcion.cuerpo));
}

}  // namespace sendal
