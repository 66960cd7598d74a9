/*
 * Answers the page's requests from files built into the program. Registration ties the scheme to
 * servir and hands it the content policy; servir looks the path up and passes the file, or an
 * empty body, to responder, which builds the response. Found or not, the answer goes through
 * responder, so a 404 carries the same policy headers as a page.
 */
#include "shell/esquema_app.h"

#include <libsoup/soup.h>

#include <array>

#include "shell/objeto_g.h"
#include "shell/peculiaridades_webkit.h"
#include "shell/recursos_embebidos.h"

namespace sendal::shell {
namespace {

constexpr const char* ESQUEMA = "sendal";

struct TipoContenido {
  std::string_view extension;
  const char* tipo;
};

constexpr std::array TIPOS_CONTENIDO = {
    TipoContenido{".html", "text/html"},
    TipoContenido{".js", "text/javascript"},
    TipoContenido{".css", "text/css"},
};

const char* tipo_contenido(std::string_view ruta) {
  for (const auto& tipo : TIPOS_CONTENIDO) {
    if (ruta.ends_with(tipo.extension)) return tipo.tipo;
  }
  // A file whose extension is not in the table gets this generic type, and nosniff forbids
  // guessing a better one, so a new kind of script or stylesheet needs its own entry.
  return "application/octet-stream";
}

void responder(WebKitURISchemeRequest* peticion, const std::string& politica, guint estado, const char* motivo,
               const char* tipo, GBytes* cuerpo) {
  // The stream holds its own reference to the bytes, so the caller may release its own once this
  // returns, even if WebKit has yet to read them.
  const auto flujo = ObjetoG<GInputStream>::adoptar(g_memory_input_stream_new_from_bytes(cuerpo));
  const auto respuesta = ObjetoG<WebKitURISchemeResponse>::adoptar(
      webkit_uri_scheme_response_new(flujo.get(), static_cast<gint64>(g_bytes_get_size(cuerpo))));
  webkit_uri_scheme_response_set_status(respuesta.get(), estado, motivo);
  SoupMessageHeaders* cabeceras = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(cabeceras, "Content-Security-Policy", politica.c_str());
  soup_message_headers_append(cabeceras, "X-Content-Type-Options", "nosniff");
  fijar_tipo_contenido(respuesta.get(), cabeceras, tipo);
  webkit_uri_scheme_response_set_http_headers(respuesta.get(), cabeceras);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(peticion, respuesta.get());
}

void servir(WebKitURISchemeRequest* peticion, gpointer datos) {
  const auto& politica = *static_cast<const std::string*>(datos);
  const char* ruta = webkit_uri_scheme_request_get_path(peticion);
  BytesG archivo;
  if (es_direccion_app(webkit_uri_scheme_request_get_uri(peticion)) && ruta != nullptr) {
    archivo = buscar_archivo_pagina(ruta);
  }
  if (archivo) {
    // A file is found only when the path was not null, so the path can be read for its extension
    // here.
    responder(peticion, politica, SOUP_STATUS_OK, "OK", tipo_contenido(ruta), archivo.get());
    return;
  }
  const BytesG vacio = BytesG::adoptar(g_bytes_new_static("", 0));
  responder(peticion, politica, SOUP_STATUS_NOT_FOUND, "Not Found", "text/plain", vacio.get());
}

}  // namespace

bool es_direccion_app(std::string_view direccion) { return direccion.starts_with(DIRECCION_APP); }

void registrar_esquema_app(WebKitWebContext* contexto, std::string politica_contenido) {
  // The context keeps the policy for as long as it may serve a request.
  webkit_web_context_register_uri_scheme(
      contexto, ESQUEMA, servir, new std::string(std::move(politica_contenido)),
      [](gpointer politica) { delete static_cast<std::string*>(politica); });
  // A secure scheme counts as a secure context, so the page is not treated as mixed content.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(contexto), ESQUEMA);
}

}  // namespace sendal::shell
