#include "catalog/cliente_http.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "comun/error_sistema.h"
#include "comun/plazo.h"
#include "comun/rellenar.h"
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
  // What the current fetch learnt on its way to failing, for its cause.
  char error_curl[CURL_ERROR_SIZE]{};
  bool intento_vencido = false;      // a TCP handshake was broken off at its deadline
  std::string certificado_rechazado{};  // the TLS check's first error and that certificate's issuer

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
std::optional<Reloj::time_point> revisar(Transferencia& t, Reloj::time_point ahora) {
  const TiemposHttp tiempos = t.tiempos;
  auto proxima = ahora + tiempos.lectura;
  for (const Intento& intento : t.intentos) {
    tcp_info info{};
    socklen_t largo = sizeof info;
    if (::getsockopt(intento.zocalo, IPPROTO_TCP, TCP_INFO, &info, &largo) != 0) continue;
    if (info.tcpi_state == TCP_SYN_SENT) {
      const auto limite = intento.inicio + tiempos.conexion;
      if (ahora >= limite) {
        ::shutdown(intento.zocalo, SHUT_RDWR);
        t.intento_vencido = true;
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

FalloDescarga fallo(PasoDescarga paso, std::string causa) { return {paso, std::move(causa)}; }

// libcurl's own sentence for the last failure, else its description of the code.
std::string mensaje_curl(const Transferencia& t, CURLcode codigo) {
  return t.error_curl[0] != '\0' ? std::string(t.error_curl) : std::string(curl_easy_strerror(codigo));
}

FalloDescarga causa(const Transferencia& t, CURLcode codigo) {
  switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST: return fallo(PasoDescarga::Nombre, mensaje_curl(t, codigo));
    case CURLE_COULDNT_CONNECT: {
      if (t.intento_vencido) {
        return fallo(PasoDescarga::Conexion, rellenar("sin respuesta en {} s", {std::to_string(t.tiempos.conexion.count())}));
      }
      long numero = 0;
      if (curl_easy_getinfo(t.curl, CURLINFO_OS_ERRNO, &numero) == CURLE_OK && numero != 0) {
        return fallo(PasoDescarga::Conexion, texto_error_sistema(static_cast<int>(numero)));
      }
      return fallo(PasoDescarga::Conexion, mensaje_curl(t, codigo));
    }
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return fallo(PasoDescarga::Tls, t.certificado_rechazado.empty() ? mensaje_curl(t, codigo) : t.certificado_rechazado);
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL: return fallo(PasoDescarga::Respuesta, mensaje_curl(t, codigo));
    // Only the body limit makes the receiving function refuse data.
    case CURLE_WRITE_ERROR:
      return fallo(PasoDescarga::Cuerpo, rellenar("mas de {} bytes", {std::to_string(LIMITE_CUERPO)}));
    default: return fallo(PasoDescarga::Cuerpo, mensaje_curl(t, codigo));
  }
}

// Drives the transfer set on the easy handle to its end. It wakes for libcurl's sockets, for the next
// moment a wait can expire, and for the cancellation.
std::expected<void, FalloDescarga> completar(Transferencia& t) {
  const auto cancelada = fallo(PasoDescarga::Cancelada, "la descarga se abandono");
  if (t.cancelada()) return std::unexpected(cancelada);
  if (curl_multi_add_handle(t.multi, t.curl) != CURLM_OK) return std::unexpected(fallo(PasoDescarga::Conexion, "libcurl no acepta la transferencia"));
  const int aviso = t.cancelacion != nullptr ? t.cancelacion->aviso() : -1;
  std::expected<void, FalloDescarga> final = std::unexpected(cancelada);
  while (!t.cancelada()) {
    int activas = 0;
    if (const CURLMcode error = curl_multi_perform(t.multi, &activas); error != CURLM_OK) {
      final = std::unexpected(fallo(PasoDescarga::Conexion, curl_multi_strerror(error)));
      break;
    }
    std::optional<CURLcode> resultado;
    int restantes = 0;
    while (const CURLMsg* mensaje = curl_multi_info_read(t.multi, &restantes)) {
      if (mensaje->msg == CURLMSG_DONE) resultado = mensaje->data.result;
    }
    if (resultado) {
      final = *resultado == CURLE_OK ? std::expected<void, FalloDescarga>() : std::unexpected(causa(t, *resultado));
      break;
    }
    const auto ahora = Reloj::now();
    const auto proxima = revisar(t, ahora);
    if (!proxima) {
      final = std::unexpected(fallo(PasoDescarga::Espera, rellenar("{} s sin recibir nada", {std::to_string(t.tiempos.lectura.count())})));
      break;
    }
    int milisegundos = milisegundos_hasta(*proxima, ahora);
    // Without a descriptor to wake on, a cancellation is noticed within a tenth of a second.
    if (aviso < 0) milisegundos = std::min(milisegundos, 100);
    curl_waitfd espera_aviso{aviso, CURL_WAIT_POLLIN, 0};
    if (const CURLMcode error = curl_multi_poll(t.multi, &espera_aviso, aviso >= 0 ? 1 : 0, milisegundos, nullptr);
        error != CURLM_OK) {
      final = std::unexpected(fallo(PasoDescarga::Conexion, curl_multi_strerror(error)));
      break;
    }
  }
  curl_multi_remove_handle(t.multi, t.curl);
  return final;
}

// Where each TLS context keeps the transfer it belongs to, for the check's callback.
int indice_transferencia() {
  static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return indice;
}

// OpenSSL's verdict stays as it is; the callback only keeps the first error and the issuer of the
// certificate it was found on, which libcurl's own message leaves out.
int anotar_verificacion(int correcto, X509_STORE_CTX* contexto) {
  if (correcto != 0) return correcto;
  const auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(contexto, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* t = ssl != nullptr ? static_cast<Transferencia*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), indice_transferencia()))
                           : nullptr;
  if (t == nullptr || !t->certificado_rechazado.empty()) return correcto;
  std::string emisor = "desconocido";
  if (X509* certificado = X509_STORE_CTX_get_current_cert(contexto); certificado != nullptr) {
    BIO* memoria = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(memoria, X509_get_issuer_name(certificado), 0, XN_FLAG_RFC2253);
    char* datos = nullptr;
    const long largo = BIO_get_mem_data(memoria, &datos);
    if (largo > 0) emisor.assign(datos, static_cast<std::size_t>(largo));
    BIO_free(memoria);
  }
  t->certificado_rechazado =
      rellenar("el certificado no se verifica: {}; emisor: {}",
               {X509_verify_cert_error_string(X509_STORE_CTX_get_error(contexto)), emisor});
  return correcto;
}

// libcurl loads no roots of its own (see `configurar`); each connection's TLS context gets the shared
// store instead, whatever it held before, and the callback that keeps a failed check's cause.
CURLcode poner_raices(CURL*, void* contexto_tls, void* datos) {
  auto* contexto = static_cast<SSL_CTX*>(contexto_tls);
  auto* t = static_cast<Transferencia*>(datos);
  SSL_CTX_set1_cert_store(contexto, t->raices.almacen());
  SSL_CTX_set_ex_data(contexto, indice_transferencia(), t);
  SSL_CTX_set_verify(contexto, SSL_VERIFY_PEER, &anotar_verificacion);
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
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &t),
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.error_curl),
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

std::string texto(const FalloDescarga& fallo) {
  const auto paso = [&]() -> std::string_view {
    switch (fallo.paso) {
      case PasoDescarga::Nombre: return "nombre";
      case PasoDescarga::Conexion: return "conexion";
      case PasoDescarga::Tls: return "TLS";
      case PasoDescarga::Espera: return "espera";
      case PasoDescarga::Respuesta: return "respuesta";
      case PasoDescarga::Cuerpo: return "cuerpo";
      case PasoDescarga::Cancelada: return "cancelada";
    }
    std::unreachable();
  }();
  return rellenar("{}: {}", {paso, fallo.causa});
}

std::expected<std::string, FalloDescarga> descargar_texto(ClienteHttp& cliente, const std::string& url) {
  Transferencia& t = *cliente.transferencia_;
  if (!t.configurado) return std::unexpected(fallo(PasoDescarga::Tls, "sin raices de confianza o sin libcurl"));
  t.error_curl[0] = '\0';
  t.intento_vencido = false;
  t.certificado_rechazado.clear();
  Recepcion recepcion{t.curl, {}};
  if (curl_easy_setopt(t.curl, CURLOPT_URL, url.c_str()) != CURLE_OK ||
      curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &recepcion) != CURLE_OK) {
    return std::unexpected(fallo(PasoDescarga::Conexion, "libcurl no acepta la direccion"));
  }
  if (auto completada = completar(t); !completada) return std::unexpected(std::move(completada.error()));
  long estado = 0;
  if (curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &estado) != CURLE_OK || estado >= 400) {
    return std::unexpected(fallo(PasoDescarga::Respuesta, rellenar("estado HTTP {}", {std::to_string(estado)})));
  }
  return reparar_utf8(std::move(recepcion.cuerpo));
}

}  // namespace sendal
