#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/despachador.h"
#include "shell/objeto_g.h"
#include "shell/registro_comandos.h"

namespace sendal::shell {

// An answer too large for one reply, on its way to the page piece by piece: its text and how much of it
// the page has had.
struct RespuestaEnTramos {
  std::string texto;
  std::size_t enviado = 0;
};

// What the bridge keeps between replies: the answers whose later pieces the page has yet to ask for, each
// under a key never used before.
struct MemoriaRespuestas {
  std::map<std::uint64_t, RespuestaEnTramos> en_tramos;
  std::uint64_t ultima_clave = 0;
};

// The native end of window.puente: registers the reply-capable message channel "puente" on the view's
// content manager, adds the page-side script, and answers each call exactly once, with the command's
// JSON value or an error text; an answer too large for one reply goes in pieces that puente.js asks for
// and joins. Commands run on the dispatcher's threads and their answers come back to
// the window's thread, so the window keeps drawing while they run. Stays in place (the signal handler
// points to it).
class Puente {
 public:
  Puente(WebKitWebView* vista, RegistroComandos registro);
  Puente(const Puente&) = delete;
  Puente& operator=(const Puente&) = delete;

  // The program's end: the commands' threads finish as Despachador::terminar says, once.
  void terminar() { despachador_.terminar(); }

 private:
  static gboolean recibir(WebKitUserContentManager* gestor, JSCValue* mensaje, WebKitScriptMessageReply* respuesta,
                          gpointer datos);
  // The answer when it is known at once; nothing when the call went to a command, which answers later.
  [[nodiscard]] std::optional<RespuestaComando> atender(JSCValue* mensaje, WebKitScriptMessageReply* respuesta);

  WebKitWebView* vista_;
  // Shared with the answers on their way back from the command threads, which may arrive after the bridge
  // has gone; only the window's thread touches it.
  std::shared_ptr<MemoriaRespuestas> memoria_ = std::make_shared<MemoriaRespuestas>();
  Despachador despachador_;
  ConexionSenal conexion_;  // after the dispatcher, so no call arrives once it is gone
};

}  // namespace sendal::shell
