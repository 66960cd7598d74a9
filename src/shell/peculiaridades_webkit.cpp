#include "shell/peculiaridades_webkit.h"

#include <gio/gio.h>

#include <utility>

#include "shell/objeto_g.h"

namespace sendal::shell {
namespace {

constexpr int PLAZO_BUS_ACCESIBILIDAD_MS = 5000;

// Where the toolkit finds the accessibility bus: the variable, else the bus launcher on the session bus
// (started on demand). None when the toolkit's bridge is off or there is no accessibility stack at all.
std::optional<std::string> direccion_bus_accesibilidad() {
  if (const char* sin_puente = g_getenv("NO_AT_BRIDGE"); sin_puente != nullptr && std::string_view(sin_puente) == "1") {
    return std::nullopt;
  }
  if (const char* direccion = g_getenv("AT_SPI_BUS_ADDRESS"); direccion != nullptr && *direccion != '\0') {
    return direccion;
  }
  const auto sesion = ObjetoG<GDBusConnection>::adoptar(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!sesion) return std::nullopt;
  GVariant* respuesta = g_dbus_connection_call_sync(sesion.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                    "GetAddress", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                                                    PLAZO_BUS_ACCESIBILIDAD_MS, nullptr, nullptr);
  if (respuesta == nullptr) return std::nullopt;
  const char* direccion = nullptr;
  g_variant_get(respuesta, "(&s)", &direccion);
  std::optional<std::string> resultado;
  if (*direccion != '\0') resultado = direccion;
  g_variant_unref(respuesta);
  return resultado;
}

}  // namespace

// From a counted text, unlike from a C string, JavaScriptCore makes an ASCII text's 8-bit string without
// first converting all of it to UTF-16. JavaScriptCore copies the bytes, so they need not outlive the call.
JSCValue* respuesta_para_la_pagina(JSCContext* contexto, std::string_view json) {
  const auto bytes = BytesG::adoptar(g_bytes_new_static(json.data(), json.size()));
  return jsc_value_new_string_from_bytes(contexto, bytes.get());
}

void recoger_monton_entero() { g_setenv("JSC_useGenerationalGC", "false", FALSE); }

void marcar_con_un_hilo() { g_setenv("JSC_numberOfGCMarkers", "1", FALSE); }

void apagar_vigilancia_memoria() { g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE); }

void fijar_tipo_contenido(WebKitURISchemeResponse* respuesta, SoupMessageHeaders* cabeceras, const char* tipo) {
  webkit_uri_scheme_response_set_content_type(respuesta, tipo);
  soup_message_headers_append(cabeceras, "Content-Type", (std::string(tipo) + "; charset=utf-8").c_str());
}

std::expected<std::optional<ProxyAccesibilidad>, std::string> abrir_bus_accesibilidad_a_la_pagina(
    WebKitWebContext* contexto, std::string_view identificador) {
  const auto bus = direccion_bus_accesibilidad();
  if (!bus) return std::nullopt;
  auto proxy = ProxyAccesibilidad::arrancar(*bus, g_get_user_runtime_dir(), identificador);
  if (!proxy) return std::unexpected(texto(proxy.error()));
  webkit_web_context_add_path_to_sandbox(contexto, proxy->directorio().c_str(), TRUE);
  // Before the first page process starts, on the main thread; nothing else changes the environment.
  g_setenv("WEBKIT_A11Y_BUS_ADDRESS", proxy->direccion().c_str(), TRUE);
  return std::optional(std::move(*proxy));
}

}  // namespace sendal::shell
