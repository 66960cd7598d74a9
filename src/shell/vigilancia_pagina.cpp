/*
 * Ties three signals of the web view to static handlers that reload the page or write to standard
 * error. The end of a load sets a flag, and the end of the web process takes that flag to decide
 * on a reload. The responsiveness handler only reports and shares no state with the others.
 */
#include "shell/vigilancia_pagina.h"

#include <iostream>
#include <string_view>
#include <utility>

namespace sendal::shell {
namespace {

std::string_view texto_motivo(WebKitWebProcessTerminationReason motivo) {
  switch (motivo) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "fallo";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "supero su limite de memoria";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "se le pidio terminar";
  }
  return "motivo desconocido";  // a reason added by a later WebKit
}

}  // namespace

// The first two handlers receive this object's address, so it must not move while they are
// connected.
VigilanciaPagina::VigilanciaPagina(WebKitWebView* vista)
    : carga_(vista, "load-changed", G_CALLBACK(al_cargar), this),
      terminacion_(vista, "web-process-terminated", G_CALLBACK(al_terminar), this),
      respuesta_(vista, "notify::is-web-process-responsive", G_CALLBACK(al_cambiar_respuesta), nullptr) {}

void VigilanciaPagina::al_cargar(WebKitWebView*, WebKitLoadEvent evento, gpointer vigilancia) {
  // WebKit reports a load as finished after an error too, so the flag means that loading ended,
  // not that it succeeded.
  if (evento == WEBKIT_LOAD_FINISHED) static_cast<VigilanciaPagina*>(vigilancia)->cargada_ = true;
}

void VigilanciaPagina::al_terminar(WebKitWebView* vista, WebKitWebProcessTerminationReason motivo,
                                   gpointer vigilancia) {
  // Read and cleared in one step, before the reload: a first crash after loading finds true and
  // reloads, a second one during that reload finds false and stops.
  const bool recargar = std::exchange(static_cast<VigilanciaPagina*>(vigilancia)->cargada_, false);
  std::cerr << "el proceso de la pagina termino: " << texto_motivo(motivo)
            << (recargar ? "; la pagina se carga de nuevo" : "; la pagina no se carga de nuevo: ya fallo mientras cargaba")
            << '\n';
  if (recargar) webkit_web_view_reload(vista);
}

void VigilanciaPagina::al_cambiar_respuesta(WebKitWebView* vista, GParamSpec*, gpointer) {
  std::cerr << (webkit_web_view_get_is_web_process_responsive(vista) ? "el proceso de la pagina responde de nuevo"
                                                                       : "el proceso de la pagina no responde")
            << '\n';
}

}  // namespace sendal::shell
