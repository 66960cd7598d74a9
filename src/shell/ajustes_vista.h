#pragma once

#include <webkit2/webkit2.h>

namespace sendal::shell {

// WebKit settings that keep the view from reaching the network on its own.
void ajustar_vista(WebKitWebView* vista);

}  // namespace sendal::shell
