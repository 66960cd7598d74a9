#pragma once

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

}  // namespace sendal::shell
