#include "shell/guardia_navegacion.h"

#include <string>

#include "shell/esquema_app.h"
#include "shell/navegador_sistema.h"

namespace sendal::shell {
namespace {

gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo, gpointer) {
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && tipo != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses keep WebKit's own handling
  }
  WebKitNavigationAction* accion =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string direccion = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && es_direccion_app(direccion)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Only a link the user follows leaves for the browser; a script that changes location does not. A link
  // that cannot be opened has no caller to tell, so its failure is dropped.
  if (webkit_navigation_action_get_navigation_type(accion) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    (void)abrir_en_navegador(direccion);
  }
  return TRUE;
}

}  // namespace

ConexionSenal guardar_navegacion(WebKitWebView* vista) {
  return ConexionSenal(vista, "decide-policy", G_CALLBACK(decidir), nullptr);
}

}  // namespace sendal::shell
