#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "shell/despachador.h"
#include "shell/objeto_g.h"
#include "shell/peculiaridades_webkit.h"
#include "shell/registro_comandos.h"

namespace sendal::shell {

// The native end of window.puente: registers the reply-capable message channel "puente" on the view's
// content manager, adds the page-side script, and answers each call exactly once, with the command's
// JSON value or an error text. Commands run on the dispatcher's threads and their answers come back to
// the window's thread, so the window keeps drawing while they run. Stays in place (the signal handler
// points to it).
class Puente {
 public:
  Puente(WebKitWebView* vista, RegistroComandos registro);
  Puente(const Puente&) = delete;
  Puente& operator=(const Puente&) = delete;

 private:
  static gboolean recibir(WebKitUserContentManager* gestor, JSCValue* mensaje, WebKitScriptMessageReply* respuesta,
                          gpointer datos);
  // The answer when it is known at once; nothing when the call went to a command, which answers later.
  [[nodiscard]] std::optional<RespuestaComando> atender(JSCValue* mensaje, WebKitScriptMessageReply* respuesta);

  WebKitWebView* vista_;
  std::shared_ptr<UltimaRespuesta> ultima_ = std::make_shared<UltimaRespuesta>();
  Despachador despachador_;
  ConexionSenal conexion_;  // after the dispatcher, so no call arrives once it is gone
};

}  // namespace sendal::shell
