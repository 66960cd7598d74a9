#include "shell/ajustes_vista.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace sendal::shell {
namespace {

struct AjusteFuncion {
  std::string_view identificador;
  gboolean activa;
};

// WebKit's features that the view sets against their defaults.
constexpr std::array<AjusteFuncion, 2> FUNCIONES = {{
    // WebKit opens a connection to the target of a clicked http(s) link before the navigation is even
    // decided, and <link rel=preconnect> is outside the content policy; the page must open none of its own.
    {"LinkPreconnect", FALSE},
    // Web Animations' frameRate, with which the page steps its disc's decoration on a grid coarser than
    // the display's (see peculiaridades_webkit.h).
    {"WebAnimationsCustomFrameRate", TRUE},
}};

void fijar_funciones(WebKitSettings* ajustes) {
  WebKitFeatureList* funciones = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(funciones); ++i) {
    WebKitFeature* funcion = webkit_feature_list_get(funciones, i);
    const std::string_view identificador = webkit_feature_get_identifier(funcion);
    const auto ajuste = std::ranges::find(FUNCIONES, identificador, &AjusteFuncion::identificador);
    if (ajuste != FUNCIONES.end()) webkit_settings_set_feature_enabled(ajustes, funcion, ajuste->activa);
  }
  webkit_feature_list_unref(funciones);
}

}  // namespace

ObjetoG<WebKitSettings> ajustes_vista(PoliticaAceleracion aceleracion) {
  auto ajustes = ObjetoG<WebKitSettings>::adoptar(webkit_settings_new());
  fijar_funciones(ajustes.get());
  webkit_settings_set_hardware_acceleration_policy(ajustes.get(), aceleracion == PoliticaAceleracion::Nunca
                                                                      ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                                      : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  return ajustes;
}

}  // namespace sendal::shell
