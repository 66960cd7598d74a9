#include "shell/peculiaridades_webkit.h"

#include "shell/objeto_g.h"

namespace sendal::shell {

// From a counted text, unlike from a C string, JavaScriptCore makes an ASCII text's 8-bit string without
// first converting all of it to UTF-16. JavaScriptCore copies the bytes, so they need not outlive the call.
JSCValue* respuesta_para_la_pagina(JSCContext* contexto, const std::string& json) {
  const auto bytes = BytesG::adoptar(g_bytes_new_static(json.data(), json.size()));
  return jsc_value_new_string_from_bytes(contexto, bytes.get());
}

void fijar_tipo_contenido(WebKitURISchemeResponse* respuesta, SoupMessageHeaders* cabeceras, const char* tipo) {
  webkit_uri_scheme_response_set_content_type(respuesta, tipo);
  soup_message_headers_append(cabeceras, "Content-Type", (std::string(tipo) + "; charset=utf-8").c_str());
}

}  // namespace sendal::shell
