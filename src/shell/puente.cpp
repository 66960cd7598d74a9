#include "shell/puente.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

#include "shell/error_shell.h"
#include "shell/esquema_app.h"
#include "shell/navegador_sistema.h"
#include "shell/peculiaridades_webkit.h"
#include "shell/recursos_embebidos.h"

namespace sendal::shell {
namespace {

constexpr const char* CANAL = "puente";

using GuionG = Referencia<WebKitUserScript, webkit_user_script_unref>;

std::unexpected<std::string> rechazo(const FalloShell& fallo) { return std::unexpected(texto_error(fallo)); }

// Read as bytes, not as a C string: a name with a NUL inside must not match the command before the NUL.
std::optional<std::string> propiedad_texto(JSCValue* objeto, const char* nombre) {
  const auto valor = ObjetoG<JSCValue>::adoptar(jsc_value_object_get_property(objeto, nombre));
  if (!valor || !jsc_value_is_string(valor.get())) return std::nullopt;
  const BytesG bytes = BytesG::adoptar(jsc_value_to_string_as_bytes(valor.get()));
  gsize largo = 0;
  const auto* datos = static_cast<const char*>(g_bytes_get_data(bytes.get(), &largo));
  return largo == 0 ? std::string() : std::string(datos, largo);
}

}  // namespace

// The handler is connected (in the member list) before the channel exists, so no message goes unanswered.
Puente::Puente(WebKitWebView* vista, RegistroComandos registro)
    : vista_(vista),
      registro_(std::move(registro)),
      conexion_(webkit_web_view_get_user_content_manager(vista), "script-message-with-reply-received::puente",
                G_CALLBACK(recibir), this) {
  WebKitUserContentManager* gestor = webkit_web_view_get_user_content_manager(vista);
  webkit_user_content_manager_register_script_message_handler_with_reply(gestor, CANAL, nullptr);
  const GuionG guion =
      GuionG::adoptar(webkit_user_script_new(guion_puente().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(gestor, guion.get());
}

gboolean Puente::recibir(WebKitUserContentManager*, JSCValue* mensaje, WebKitScriptMessageReply* respuesta,
                         gpointer datos) {
  const auto resultado = static_cast<const Puente*>(datos)->atender(mensaje);
  if (resultado) {
    webkit_script_message_reply_return_value(respuesta, resultado->get());
  } else {
    webkit_script_message_reply_return_error_message(respuesta, resultado.error().c_str());
  }
  return TRUE;
}

std::expected<ObjetoG<JSCValue>, std::string> Puente::atender(JSCValue* mensaje) const {
  // The channel is open to every document the view shows; only the page files may call. The view never
  // holds frames of other origins (the policy forbids frames and navigation stays on the page files).
  const char* origen = webkit_web_view_get_uri(vista_);
  if (origen == nullptr || !es_direccion_app(origen)) {
    return rechazo({ErrorShell::OrigenAjeno, origen == nullptr ? "" : origen});
  }
  if (!jsc_value_is_object(mensaje)) return rechazo({ErrorShell::MensajeInvalido});
  JSCContext* contexto = jsc_value_get_context(mensaje);
  const auto tipo = propiedad_texto(mensaje, "tipo");
  if (tipo == "invocar") {
    const auto nombre = propiedad_texto(mensaje, "nombre");
    const auto argumentos = propiedad_texto(mensaje, "argumentos");
    if (!nombre || !argumentos) return rechazo({ErrorShell::MensajeInvalido});
    return invocar(contexto, *nombre, *argumentos);
  }
  if (tipo == "abrir") {
    const auto url = propiedad_texto(mensaje, "url");
    if (!url) return rechazo({ErrorShell::MensajeInvalido});
    if (const auto abierto = abrir_en_navegador(*url); !abierto) return rechazo(abierto.error());
    return ObjetoG<JSCValue>::adoptar(respuesta_para_la_pagina(contexto, "null"));
  }
  return rechazo({ErrorShell::MensajeInvalido});
}

std::expected<ObjetoG<JSCValue>, std::string> Puente::invocar(JSCContext* contexto, const std::string& nombre,
                                                              const std::string& argumentos) const {
  RespuestaComando respuesta;
  // This runs inside a GLib signal emission: an exception must end here, as an answer, not unwind into C.
  try {
    respuesta = registro_.despachar(nombre, argumentos);
  } catch (const std::exception& excepcion) {
    return rechazo({ErrorShell::ComandoInterrumpido, nombre, excepcion.what()});
  } catch (...) {
    return rechazo({ErrorShell::ComandoInterrumpido, nombre, "excepcion sin descripcion"});
  }
  if (!respuesta) return std::unexpected(respuesta.error());
  // Checked here, so that what the page parses as data is always JSON.
  if (!nlohmann::json::accept(*respuesta)) return rechazo({ErrorShell::RespuestaIlegible, nombre});
  return ObjetoG<JSCValue>::adoptar(respuesta_para_la_pagina(contexto, *respuesta));
}

}  // namespace sendal::shell
