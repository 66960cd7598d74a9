#pragma once

#include <webkit2/webkit2.h>

#include "shell/objeto_g.h"
#include "shell/registro_comandos.h"

namespace sendal::shell {

// The native end of window.puente: registers the reply-capable message channel "puente" on the view's
// content manager, adds the page-side script, and answers each call exactly once, with the command's
// JSON value or an error text. Stays in place (the signal handler points to it).
class Puente {
 public:
  Puente(WebKitWebView* vista, RegistroComandos registro);
  Puente(const Puente&) = delete;
  Puente& operator=(const Puente&) = delete;

 private:
  static gboolean recibir(WebKitUserContentManager* gestor, JSCValue* mensaje, WebKitScriptMessageReply* respuesta,
                          gpointer datos);
  [[nodiscard]] std::expected<ObjetoG<JSCValue>, std::string> atender(JSCValue* mensaje) const;
  [[nodiscard]] std::expected<ObjetoG<JSCValue>, std::string> invocar(JSCContext* contexto, const std::string& nombre,
                                                                      const std::string& argumentos) const;

  WebKitWebView* vista_;
  RegistroComandos registro_;
  ConexionSenal conexion_;
};

}  // namespace sendal::shell
