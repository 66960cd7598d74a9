#include "shell/puente.h"

#include <charconv>
#include <cstdint>
#include <map>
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

// An answer over this size reaches the page in pieces of about this size, each one reply that the page
// asks for in turn. WebKit's reply path holds several copies of a reply's value at once (the JavaScript
// string made from it, the value serialised, the message), so the whole catalog in one reply raised the
// program's memory by several times the answer; in pieces, those copies are of one piece at a time.
constexpr std::size_t TRAMO = std::size_t{1} << 18;
// A document that reloads halfway never asks for the rest of its answer, which goes once this many
// others wait.
constexpr std::size_t MAXIMO_PENDIENTES = 2;

// Where the next piece ends: at most TRAMO bytes on, never inside a UTF-8 sequence (an answer is valid
// UTF-8, so a sequence start is at most three bytes back).
std::size_t fin_de_tramo(std::string_view resto) {
  if (resto.size() <= TRAMO) return resto.size();
  std::size_t fin = TRAMO;
  while (fin > TRAMO - 4 && (static_cast<unsigned char>(resto[fin]) & 0xC0U) == 0x80U) --fin;
  return fin;
}

// The next piece of a pending answer: its last piece as a string, which ends the answer and forgets it;
// any other as {tramo, resto}, where resto names the answer for the page's next request.
ObjetoG<JSCValue> siguiente_tramo(JSCContext* contexto, MemoriaRespuestas& memoria,
                                  std::map<std::uint64_t, RespuestaEnTramos>::iterator pendiente) {
  auto& [clave, respuesta] = *pendiente;
  const std::string_view resto = std::string_view(respuesta.texto).substr(respuesta.enviado);
  const std::size_t fin = fin_de_tramo(resto);
  auto tramo = ObjetoG<JSCValue>::adoptar(respuesta_para_la_pagina(contexto, resto.substr(0, fin)));
  if (fin == resto.size()) {
    memoria.en_tramos.erase(pendiente);
    return tramo;
  }
  respuesta.enviado += fin;
  auto objeto = ObjetoG<JSCValue>::adoptar(jsc_value_new_object(contexto, nullptr, nullptr));
  jsc_value_object_set_property(objeto.get(), "tramo", tramo.get());
  const auto nombre = ObjetoG<JSCValue>::adoptar(jsc_value_new_string(contexto, std::to_string(clave).c_str()));
  jsc_value_object_set_property(objeto.get(), "resto", nombre.get());
  return objeto;
}

// The page parses the JSON text of an answer as data (see puente.js); an error reaches it as its text.
void contestar(JSCContext* contexto, WebKitScriptMessageReply* respuesta, RespuestaComando contenido,
               MemoriaRespuestas& memoria) {
  if (!contenido) {
    webkit_script_message_reply_return_error_message(respuesta, nulos_escapados(contenido.error()).c_str());
    return;
  }
  if (contenido->size() <= TRAMO) {
    const auto valor = ObjetoG<JSCValue>::adoptar(respuesta_para_la_pagina(contexto, *contenido));
    webkit_script_message_reply_return_value(respuesta, valor.get());
    return;
  }
  auto& en_tramos = memoria.en_tramos;
  if (en_tramos.size() >= MAXIMO_PENDIENTES) en_tramos.erase(en_tramos.begin());
  const auto pendiente = en_tramos.emplace(++memoria.ultima_clave, RespuestaEnTramos{std::move(*contenido)}).first;
  const auto valor = siguiente_tramo(contexto, memoria, pendiente);
  webkit_script_message_reply_return_value(respuesta, valor.get());
}

// An answer on its way from a command's thread to the window's, which alone may touch WebKit. It holds
// the reply (WebKit keeps the page's promise pending until the reply is used), the page's context and
// what the bridge keeps between replies, which only the window's thread touches.
struct Entrega {
  RespuestaG respuesta;
  ObjetoG<JSCContext> contexto;
  std::shared_ptr<MemoriaRespuestas> memoria;
  RespuestaComando contenido = {};
};

gboolean entregar(gpointer datos) {
  auto& entrega = *static_cast<Entrega*>(datos);
  contestar(entrega.contexto.get(), entrega.respuesta.get(), std::move(entrega.contenido), *entrega.memoria);
  return G_SOURCE_REMOVE;
}

void soltar_entrega(gpointer datos) { delete static_cast<Entrega*>(datos); }

// Read as bytes, not as a C string: a name with a NUL inside must not match the command before the NUL.
std::optional<std::string> propiedad_texto(JSCValue* objeto, const char* nombre) {
  const auto valor = ObjetoG<JSCValue>::adoptar(jsc_value_object_get_property(objeto, nombre));
  if (!valor || !jsc_value_is_string(valor.get())) return std::nullopt;
  return texto_de(BytesG::adoptar(jsc_value_to_string_as_bytes(valor.get())));
}

// The pending answer a piece named, or none: the name is the decimal key, written as to_string writes it.
std::map<std::uint64_t, RespuestaEnTramos>::iterator buscar_pendiente(std::map<std::uint64_t, RespuestaEnTramos>& respuestas,
                                                                     std::string_view nombre) {
  std::uint64_t clave = 0;
  const auto [fin, error] = std::from_chars(nombre.data(), nombre.data() + nombre.size(), clave);
  if (error != std::errc{} || fin != nombre.data() + nombre.size()) return respuestas.end();
  return respuestas.find(clave);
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
  auto& puente = *static_cast<Puente*>(datos);
  if (auto inmediata = puente.atender(mensaje, respuesta)) {
    contestar(jsc_value_get_context(mensaje), respuesta, std::move(*inmediata), *puente.memoria_);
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
        ObjetoG<JSCContext>::adoptar(JSC_CONTEXT(g_object_ref(jsc_value_get_context(mensaje)))), memoria_);
    despachador_.enviar(std::move(*nombre), std::move(*argumentos),
                        [entrega = std::move(entrega)](RespuestaComando contenido) mutable {
                          entrega->contenido = std::move(contenido);
                          // An idle source of the default context always runs on the window's thread;
                          // g_main_context_invoke could run it here once the window's loop has ended.
                          g_idle_add_full(G_PRIORITY_DEFAULT, entregar, entrega.release(), soltar_entrega);
                        });
    return std::nullopt;
  }
  if (tipo == "seguir") {
    // The next piece of an answer too large for one reply, named by the piece before it.
    const auto clave = propiedad_texto(mensaje, "respuesta");
    auto& en_tramos = memoria_->en_tramos;
    const auto pendiente = clave ? buscar_pendiente(en_tramos, *clave) : en_tramos.end();
    if (pendiente == en_tramos.end()) return rechazo({TipoErrorShell::MensajeInvalido});
    const auto valor = siguiente_tramo(jsc_value_get_context(mensaje), *memoria_, pendiente);
    webkit_script_message_reply_return_value(respuesta, valor.get());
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
