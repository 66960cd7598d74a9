#include "shell/ajustes_vista.h"

#include <string_view>

namespace sendal::shell {
namespace {

void apagar_funcion(WebKitSettings* ajustes, std::string_view identificador) {
  WebKitFeatureList* funciones = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(funciones); ++i) {
    WebKitFeature* funcion = webkit_feature_list_get(funciones, i);
    if (identificador == webkit_feature_get_identifier(funcion)) {
      webkit_settings_set_feature_enabled(ajustes, funcion, FALSE);
    }
  }
  webkit_feature_list_unref(funciones);
}

}  // namespace

ObjetoG<WebKitSettings> ajustes_vista(PoliticaAceleracion aceleracion) {
  auto ajustes = ObjetoG<WebKitSettings>::adoptar(webkit_settings_new());
  // WebKit opens a connection to the target of a clicked http(s) link before the navigation is even
  // decided, and <link rel=preconnect> is outside the content policy; the page must open none of its own.
  apagar_funcion(ajustes.get(), "LinkPreconnect");
  webkit_settings_set_hardware_acceleration_policy(ajustes.get(), aceleracion == PoliticaAceleracion::Nunca
                                                                      ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                                      : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  return ajustes;
}

}  // namespace sendal::shell
