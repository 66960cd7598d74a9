#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "shell/objeto_g.h"

namespace sendal::shell {

// One window per user session: the application registers its identifier on the session bus, and a later
// start that finds it taken asks the running one to show its window and goes. Without a session bus each
// start is on its own; the caller's own lock then keeps a second one out.
class InstanciaUnica {
 public:
  explicit InstanciaUnica(const std::string& identificador);
  InstanciaUnica(const InstanciaUnica&) = delete;
  InstanciaUnica& operator=(const InstanciaUnica&) = delete;

  // True when another instance holds the identifier and has been asked to present its window.
  [[nodiscard]] bool cedida_a_otra() const { return cedida_; }

  // From now on a later start brings this window to the front.
  void presentar_al_activar(GtkWindow* ventana);

  // The session bus the application registered on; null without one.
  [[nodiscard]] GDBusConnection* bus() const { return g_application_get_dbus_connection(aplicacion_.get()); }

 private:
  static void al_activar(GApplication* aplicacion, gpointer ventana);

  ObjetoG<GApplication> aplicacion_;
  bool cedida_ = false;
  std::optional<ConexionSenal> activacion_;
};

}  // namespace sendal::shell
