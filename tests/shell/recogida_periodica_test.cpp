/*
 * Loads a page that keeps posting messages into a real WebKit view and checks that the first
 * message's value is garbage collected before 1000 messages have arrived. recibir handles each
 * message: it tracks the first one through a weak reference, calls contar and answers, which lets
 * the page send the next. The test spins the main loop until the weak reference reports the value
 * gone or the limit is reached.
 */
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "shell/objeto_g.h"
#include "shell/peculiaridades_webkit.h"

namespace sendal::shell {
namespace {

// Posts one small message after another, each once the previous one has been answered.
constexpr const char* PAGINA_QUE_ENVIA = R"(<script>
  (async () => {
    for (let n = 0; ; ++n) {
      await window.webkit.messageHandlers.prueba.postMessage({n});
      await new Promise((listo) => setTimeout(listo, 5));
    }
  })();
</script>)";

struct Recepcion {
  WebKitWebView* vista;
  RecogidaPeriodica recogida;
  int mensajes = 0;
  // A weak value does not keep the message alive, so holding it here cannot hinder what the test
  // measures.
  ObjetoG<JSCWeakValue> primero{};
  bool primero_recogido = false;
};

void al_recoger_primero(JSCWeakValue*, gpointer datos) { static_cast<Recepcion*>(datos)->primero_recogido = true; }

gboolean recibir(WebKitUserContentManager*, JSCValue* mensaje, WebKitScriptMessageReply* respuesta, gpointer datos) {
  auto& recepcion = *static_cast<Recepcion*>(datos);
  if (++recepcion.mensajes == 1) {
    recepcion.primero = ObjetoG<JSCWeakValue>::adoptar(jsc_weak_value_new(mensaje));
    g_signal_connect(recepcion.primero.get(), "cleared", G_CALLBACK(al_recoger_primero), &recepcion);
  }
  recepcion.recogida.contar(contexto_de_mensajes(recepcion.vista));
  const auto nada = ObjetoG<JSCValue>::adoptar(jsc_value_new_null(jsc_value_get_context(mensaje)));
  // The page awaits this reply; without it the loop in the script would stop after one message.
  webkit_script_message_reply_return_value(respuesta, nada.get());
  return TRUE;
}

// Nothing holds a message's value once it has been answered, yet without the hints WebKit 2.50.6 frees the
// first one only after several times the bound below (docs/performance.md, "A window left open").
TEST(RecogidaPeriodica, LosMensajesDeLaPaginaSeRecogenAlAvisar) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  const auto gestor = ObjetoG<WebKitUserContentManager>::adoptar(webkit_user_content_manager_new());
  // Registered before the page loads, since the script looks the handler up as soon as it runs.
  ASSERT_TRUE(webkit_user_content_manager_register_script_message_handler_with_reply(gestor.get(), "prueba", nullptr));
  // The new view has a floating reference that the window takes over on adding, so it is not
  // released separately.
  auto* vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", gestor.get(), nullptr));
  GtkWidget* ventana = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(ventana), GTK_WIDGET(vista));
  gtk_widget_show_all(ventana);

  Recepcion recepcion{.vista = vista, .recogida = RecogidaPeriodica(1)};
  const ConexionSenal conexion(gestor.get(), "script-message-with-reply-received::prueba", G_CALLBACK(recibir),
                               &recepcion);
  webkit_web_view_load_html(vista, PAGINA_QUE_ENVIA, "about:blank");

  while (!recepcion.primero_recogido && recepcion.mensajes < 1000) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(recepcion.primero_recogido) << "tras " << recepcion.mensajes << " mensajes";
  gtk_widget_destroy(ventana);
}

}  // namespace
}  // namespace sendal::shell
