#include "catalog/cliente_http.h"

#include <curl/curl.h>

#include <utility>

#include "config/utf8.h"

namespace sendal {
namespace {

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

// Every setting must take: a client that could not be set up exactly as intended (for instance one
// that would fall back to the system's roots) is never used.
bool configurar(CURL* curl, std::string_view raices_pem, TiemposHttp tiempos) {
  curl_blob raices{const_cast<char*>(raices_pem.data()), raices_pem.size(), CURL_BLOB_COPY};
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
      curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &raices),
      curl_easy_setopt(curl, CURLOPT_CAINFO, static_cast<char*>(nullptr)),
      curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char*>(nullptr)),
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L),
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L),
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(tiempos.conexion.count())),
      // A read ends after `lectura` seconds in which less than one byte per second arrived; there is
      // deliberately no overall deadline, so a slow but living transfer is not cut.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L),
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(tiempos.lectura.count())),
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &recibir),
  };
  for (const CURLcode r : resultados) {
    if (r != CURLE_OK) return false;
  }
  return true;
}

}  // namespace

ClienteHttp::ClienteHttp(std::string_view raices_pem, TiemposHttp tiempos) : curl_(curl_easy_init()) {
  configurado_ = curl_ != nullptr && configurar(static_cast<CURL*>(curl_), raices_pem, tiempos);
}

ClienteHttp::~ClienteHttp() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

std::optional<std::string> descargar_texto(ClienteHttp& cliente, const std::string& url) {
  if (!cliente.configurado_) return std::nullopt;
  CURL* curl = static_cast<CURL*>(cliente.curl_);
  Recepcion recepcion{curl, {}};
  long estado = 0;
  if (curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &recepcion) != CURLE_OK || curl_easy_perform(curl) != CURLE_OK ||
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &estado) != CURLE_OK || estado >= 400) {
    return std::nullopt;
  }
  return reparar_utf8(std::move(recepcion.cuerpo));
}

}  // namespace sendal
