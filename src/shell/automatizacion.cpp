/*
 * Lets a WebDriver session drive the view and window that already exist. Connecting takes two
 * stages: the context announces a session, and only then can that session's request for a view be
 * connected and answered.
 */
#include "shell/automatizacion.h"

#include <cstdlib>
#include <string_view>

namespace sendal::shell {
namespace {

WebKitWebView* vista_para_sesion(WebKitAutomationSession*, gpointer vista) { return WEBKIT_WEB_VIEW(vista); }

void al_empezar_sesion(WebKitWebContext*, WebKitAutomationSession* sesion, gpointer vista) {
  // Tied to the view: the connection goes away with it, whichever of the two ends first.
  g_signal_connect_object(sesion, "create-web-view", G_CALLBACK(vista_para_sesion), vista, G_CONNECT_DEFAULT);
}

// gtk_window_close asks for the close instead of destroying the window, so delete-event handlers
// still run.
void cerrar_ventana(WebKitWebView*, gpointer ventana) { gtk_window_close(GTK_WINDOW(ventana)); }

}  // namespace

bool automatizacion_pedida() {
  const char* valor = std::getenv("SENDAL_AUTOMATIZACION");
  // The match is exact: unset, empty or "true" all leave automation off.
  return valor != nullptr && std::string_view(valor) == "1";
}

std::vector<ConexionSenal> ceder_ventana_a_sesiones(WebKitWebContext* contexto, WebKitWebView* vista,
                                                    GtkWindow* ventana) {
  std::vector<ConexionSenal> conexiones;
  conexiones.emplace_back(contexto, "automation-started", G_CALLBACK(al_empezar_sesion), vista);
  conexiones.emplace_back(vista, "close", G_CALLBACK(cerrar_ventana), ventana);
  return conexiones;
}

}  // namespace sendal::shell
