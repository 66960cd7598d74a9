#include "shell/puente.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/error_shell.h"
#include "shell/esquema_app.h"
#include "shell/navegador_sistema.h"
#include "shell/peculiaridades_webkit.h"
#include "shell/recursos_embebidos.h"

namespace sendal::shell {
namespace {

constexpr const char* CANAL = "puente";

using GuionG = Referencia<WebKitUserScript, webkit_user_script_unref>;
using RespuestaG = Referencia<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// WebKit takes an error text as a C string, which a NUL inside would end (a command name from the page may
// hold one); each NUL is written as its escape instead, so the text arrives whole.
std::string nulos_escapados(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size());
  for (const char c : texto) {
    if (c == '\0') {
      salida += "\\u0000";
    } else {
      salida += c;
    }
  }
  return salida;
}

// The page parses the JSON text of an answer as data (see puente.js); an error reaches it as its text.
void contestar(JSCContext* contexto, WebKitScriptMessageReply* respuesta, const RespuestaComando& contenido) {
  if (contenido) {
    const auto valor = ObjetoG<JSCValue>::adoptar(respuesta_para_la_pagina(contexto, *contenido));
    webkit_script_message_reply_return_value(respuesta, valor.get());
  } else {
    webkit_script_message_reply_return_error_message(respuesta, nulos_escapados(contenido.error()).c_str());
  }
}

// An answer on its way from a command's thread to the window's, which alone may touch WebKit. It holds
// the reply (WebKit keeps the page's promise pending until the reply is used), the page's context and
// the bridge's last answer, which only the window's thread touches.
struct Entrega {
  RespuestaG respuesta;
  ObjetoG<JSCContext> contexto;
  std::shared_ptr<UltimaRespuesta> ultima;
  RespuestaComando contenido = {};
};

gboolean entregar(gpointer datos) {
  auto& entrega = *static_cast<Entrega*>(datos);
  if (entrega.contenido && UltimaRespuesta::guardable(*entrega.contenido)) {
    webkit_script_message_reply_return_value(
        entrega.respuesta.get(), entrega.ultima->valor(entrega.contexto.get(), std::move(*entrega.contenido)));
  } else {
    contestar(entrega.contexto.get(), entrega.respuesta.get(), entrega.contenido);
  }
  return G_SOURCE_REMOVE;
}

void soltar_entrega(gpointer datos) { delete static_cast<Entrega*>(datos); }

// Read as bytes, not as a C string: a name with a NUL inside must not match the command before the NUL.
std::optional<std::string> propiedad_texto(JSCValue* objeto, const char* nombre) {
  const auto valor = ObjetoG<JSCValue>::adoptar(jsc_value_object_get_property(objeto, nombre));
  if (!valor || !jsc_value_is_string(valor.get())) return std::nullopt;
  return texto_de(BytesG::adoptar(jsc_value_to_string_as_bytes(valor.get())));
}

}  // namespace

// The handler is connected (in the member list) before the channel exists, so no message goes unanswered.
Puente::Puente(WebKitWebView* vista, RegistroComandos registro)
    : vista_(vista),
      despachador_(std::move(registro)),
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
  if (const auto inmediata = static_cast<Puente*>(datos)->atender(mensaje, respuesta)) {
    contestar(jsc_value_get_context(mensaje), respuesta, *inmediata);
  }
  return TRUE;
}

std::optional<RespuestaComando> Puente::atender(JSCValue* mensaje, WebKitScriptMessageReply* respuesta) {
  // The channel is open to every document the view shows; only the page files may call. The view never
  // holds frames of other origins (the policy forbids frames and navigation stays on the page files).
  const char* origen = webkit_web_view_get_uri(vista_);
  if (origen == nullptr || !es_direccion_app(origen)) {
    return rechazo({TipoErrorShell::OrigenAjeno, origen == nullptr ? "" : origen});
  }
  if (!jsc_value_is_object(mensaje)) return rechazo({TipoErrorShell::MensajeInvalido});
  const auto tipo = propiedad_texto(mensaje, "tipo");
  if (tipo == "invocar") {
    auto nombre = propiedad_texto(mensaje, "nombre");
    auto argumentos = propiedad_texto(mensaje, "argumentos");
    if (!nombre || !argumentos) return rechazo({TipoErrorShell::MensajeInvalido});
    auto entrega = std::make_unique<Entrega>(
        RespuestaG::adoptar(webkit_script_message_reply_ref(respuesta)),
        ObjetoG<JSCContext>::adoptar(JSC_CONTEXT(g_object_ref(jsc_value_get_context(mensaje)))), ultima_);
    despachador_.enviar(std::move(*nombre), std::move(*argumentos),
                        [entrega = std::move(entrega)](RespuestaComando contenido) mutable {
                          entrega->contenido = std::move(contenido);
                          // An idle source of the default context always runs on the window's thread;
                          // g_main_context_invoke could run it here once the window's loop has ended.
                          g_idle_add_full(G_PRIORITY_DEFAULT, entregar, entrega.release(), soltar_entrega);
                        });
    return std::nullopt;
  }
  if (tipo == "abrir") {
    const auto url = propiedad_texto(mensaje, "url");
    if (!url) return rechazo({TipoErrorShell::MensajeInvalido});
    if (const auto abierto = abrir_en_navegador(*url); !abierto) return rechazo(abierto.error());
    return "null";
  }
  return rechazo({TipoErrorShell::MensajeInvalido});
}

}  // namespace sendal::shell
