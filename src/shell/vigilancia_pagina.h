#pragma once

#include <webkit2/webkit2.h>

#include "shell/objeto_g.h"

namespace sendal::shell {

// Watches the page's web process. Without it a crashed process leaves the window blank for good: the
// reason goes to standard error and the page is loaded again, but only if it had finished loading since
// the last time, so a page that brings its process down while loading is not reloaded in a loop. A process
// that stops answering, and one that answers again, get a line each too.
class VigilanciaPagina {
 public:
  explicit VigilanciaPagina(WebKitWebView* vista);
  VigilanciaPagina(const VigilanciaPagina&) = delete;
  VigilanciaPagina& operator=(const VigilanciaPagina&) = delete;

 private:
  static void al_cargar(WebKitWebView* vista, WebKitLoadEvent evento, gpointer vigilancia);
  static void al_terminar(WebKitWebView* vista, WebKitWebProcessTerminationReason motivo, gpointer vigilancia);
  static void al_cambiar_respuesta(WebKitWebView* vista, GParamSpec*, gpointer);

  bool cargada_ = false;
  ConexionSenal carga_;
  ConexionSenal terminacion_;
  ConexionSenal respuesta_;
};

}  // namespace sendal::shell
