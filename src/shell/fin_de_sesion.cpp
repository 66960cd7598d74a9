#include "shell/fin_de_sesion.h"

#include <string_view>
#include <utility>

namespace sendal::shell {
namespace {

constexpr const char* GESTOR = "org.gnome.SessionManager";
constexpr const char* RUTA_GESTOR = "/org/gnome/SessionManager";
constexpr const char* CLIENTE = "org.gnome.SessionManager.ClientPrivate";

// A call whose answer nobody waits for; flushed where the process may end right after.
void llamar(GDBusConnection* bus, const char* ruta, const char* interfaz, const char* metodo, GVariant* argumentos) {
  g_dbus_connection_call(bus, GESTOR, ruta, interfaz, metodo, argumentos, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         nullptr, nullptr, nullptr);
}

}  // namespace

FinDeSesion::FinDeSesion(GDBusConnection* bus, const std::string& identificador, const std::string& arranque,
                         std::function<void()> terminar)
    : terminar_(std::move(terminar)) {
  if (bus == nullptr) return;
  bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  cancelar_ = g_cancellable_new();
  // Never auto-started: a desktop without a session manager has no end of session to tell.
  g_dbus_connection_call(bus_, GESTOR, RUTA_GESTOR, GESTOR, "RegisterClient",
                         g_variant_new("(ss)", identificador.c_str(), arranque.c_str()), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancelar_, al_registrar, this);
}

FinDeSesion::~FinDeSesion() {
  if (bus_ == nullptr) return;
  g_cancellable_cancel(cancelar_);
  if (suscripcion_ != 0) g_dbus_connection_signal_unsubscribe(bus_, suscripcion_);
  if (!cliente_.empty()) {
    if (termina_la_sesion_) responder();
    llamar(bus_, RUTA_GESTOR, GESTOR, "UnregisterClient", g_variant_new("(o)", cliente_.c_str()));
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }
  g_object_unref(cancelar_);
  g_object_unref(bus_);
}

void FinDeSesion::al_registrar(GObject* bus, GAsyncResult* resultado, gpointer datos) {
  GError* error = nullptr;
  GVariant* respuesta = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), resultado, &error);
  if (respuesta == nullptr) {
    // Cancelled: the object is gone. Any other error: no session manager to end the session with.
    g_error_free(error);
    return;
  }
  auto& fin = *static_cast<FinDeSesion*>(datos);
  const gchar* ruta = nullptr;
  g_variant_get(respuesta, "(&o)", &ruta);
  fin.cliente_ = ruta;
  g_variant_unref(respuesta);
  fin.suscripcion_ = g_dbus_connection_signal_subscribe(fin.bus_, nullptr, CLIENTE, nullptr, fin.cliente_.c_str(),
                                                        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, al_pedir, &fin, nullptr);
}

void FinDeSesion::al_pedir(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* senal, GVariant*,
                           gpointer datos) {
  auto& fin = *static_cast<FinDeSesion*>(datos);
  const std::string_view pedido = senal;
  if (pedido == "QueryEndSession") {
    // Nothing to save and nothing to ask the user: the session may end. The end itself comes next.
    fin.responder();
  } else if (pedido == "EndSession" || pedido == "Stop") {
    fin.termina_la_sesion_ = fin.termina_la_sesion_ || pedido == "EndSession";
    fin.terminar_();
  }
}

void FinDeSesion::responder() const {
  llamar(bus_, cliente_.c_str(), CLIENTE, "EndSessionResponse", g_variant_new("(bs)", TRUE, ""));
}

}  // namespace sendal::shell
