#include "shell/instancia_unica.h"

namespace sendal::shell {

InstanciaUnica::InstanciaUnica(const std::string& identificador)
    : aplicacion_(ObjetoG<GApplication>::adoptar(g_application_new(identificador.c_str(), G_APPLICATION_DEFAULT_FLAGS))) {
  // A failed registration (no session bus, or a bus that refuses the name) leaves this start unique as
  // far as GLib knows.
  if (!g_application_register(aplicacion_.get(), nullptr, nullptr) || !g_application_get_is_remote(aplicacion_.get())) {
    return;
  }
  g_application_activate(aplicacion_.get());
  // The request is only queued; it must reach the bus before this process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(aplicacion_.get()); bus != nullptr) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  cedida_ = true;
}

void InstanciaUnica::presentar_al_activar(GtkWindow* ventana) {
  activacion_.emplace(aplicacion_.get(), "activate", G_CALLBACK(al_activar), ventana);
}

void InstanciaUnica::al_activar(GApplication*, gpointer ventana) { gtk_window_present(GTK_WINDOW(ventana)); }

}  // namespace sendal::shell
