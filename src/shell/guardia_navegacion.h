#pragma once

#include <webkit2/webkit2.h>

#include "shell/objeto_g.h"

namespace sendal::shell {

// Keeps the view on the page files: a navigation elsewhere and every new-window request are refused, and
// a clicked link to an outside address goes to the system browser instead of into the window.
[[nodiscard]] ConexionSenal guardar_navegacion(WebKitWebView* vista);

}  // namespace sendal::shell
