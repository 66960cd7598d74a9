#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

// The WebKitGTK quirks this shell works around, each in one place, with when it can go.
namespace sendal::shell {

// Quirk (WebKitGTK 2.50): a script message reply reaches the page through a hash map, so the members of a
// JSON object arrive in an arbitrary order, while the page relies on the order the backend wrote (the
// fixed-shape records, the privacy disclosure). So the answer travels as its JSON text, and window.puente
// parses it on arrival, as data (see puente.js). It can go once a reply built with jsc_value_new_from_json
// keeps member order in the page (the end-to-end test on info_privacidad's member order shows it); then
// return that value here and drop the parsing in puente.js.
[[nodiscard]] JSCValue* respuesta_para_la_pagina(JSCContext* contexto, const std::string& json);

// Quirk (WebKitGTK 2.50): a custom-scheme response whose headers are set refuses its style sheet in strict
// mode unless the headers carry Content-Type, whatever webkit_uri_scheme_response_set_content_type says; and
// that call wants a bare MIME type (with "; charset=utf-8" the style sheet is refused too). So the bare type
// goes to WebKit and the full value into the headers. It can go once a response with only the bare type set
// through WebKit has its style sheet applied (the end-to-end test on the page's style sheet shows it).
void fijar_tipo_contenido(WebKitURISchemeResponse* respuesta, SoupMessageHeaders* cabeceras, const char* tipo);

}  // namespace sendal::shell
