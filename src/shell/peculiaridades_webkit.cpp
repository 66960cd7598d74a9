#include "shell/peculiaridades_webkit.h"

namespace sendal::shell {

JSCValue* respuesta_para_la_pagina(JSCContext* contexto, const std::string& json) {
  return jsc_value_new_string(contexto, json.c_str());
}

void fijar_tipo_contenido(WebKitURISchemeResponse* respuesta, SoupMessageHeaders* cabeceras, const char* tipo) {
  webkit_uri_scheme_response_set_content_type(respuesta, tipo);
  soup_message_headers_append(cabeceras, "Content-Type", (std::string(tipo) + "; charset=utf-8").c_str());
}

}  // namespace sendal::shell
