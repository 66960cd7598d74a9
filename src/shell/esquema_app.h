#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace sendal::shell {

// The page files are served under this address only; navigation and the bridge accept nothing else.
inline constexpr std::string_view DIRECCION_APP = "sendal://app/";

[[nodiscard]] bool es_direccion_app(std::string_view direccion);

// Serves the built-in page files under DIRECCION_APP, each response with the given Content-Security-Policy;
// any other address of the scheme answers 404.
void registrar_esquema_app(WebKitWebContext* contexto, std::string politica_contenido);

}  // namespace sendal::shell
