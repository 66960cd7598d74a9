#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "shell/objeto_g.h"

namespace sendal::shell {

// Tests drive the real window through WebKitWebDriver, which starts the program with this variable set to
// "1". Without it the program behaves exactly as shipped.
[[nodiscard]] bool automatizacion_pedida();

// Hands each driver session the one existing view instead of letting it ask for a new one, and lets the
// driver's "close window" close the window as the user's close button does.
[[nodiscard]] std::vector<ConexionSenal> ceder_ventana_a_sesiones(WebKitWebContext* contexto, WebKitWebView* vista,
                                                                  GtkWindow* ventana);

}  // namespace sendal::shell
