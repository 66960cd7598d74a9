#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace sendal::shell {

// The session manager's end of the session (GNOME's org.gnome.SessionManager, which other desktops
// implement too): the application registers as a client of it. Asked whether the session may end, it
// says yes; told that the session ends, or to stop, it calls `terminar`, which starts the program's end
// in order; the answer the session waits for goes when this object does, once the program's end is done.
// Without a session manager on the bus nothing happens. The main loop of the thread's default context
// delivers its requests.
class FinDeSesion {
 public:
  // `bus` the session bus (none: nothing to register with); `identificador` the application id;
  // `arranque` the id the session started it with (DESKTOP_AUTOSTART_ID), empty when it did not.
  FinDeSesion(GDBusConnection* bus, const std::string& identificador, const std::string& arranque,
              std::function<void()> terminar);
  FinDeSesion(const FinDeSesion&) = delete;
  FinDeSesion& operator=(const FinDeSesion&) = delete;
  ~FinDeSesion();

 private:
  static void al_registrar(GObject* bus, GAsyncResult* resultado, gpointer fin);
  static void al_pedir(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* senal, GVariant*,
                       gpointer fin);
  void responder() const;

  GDBusConnection* bus_ = nullptr;
  GCancellable* cancelar_ = nullptr;
  std::function<void()> terminar_;
  std::string cliente_;  // the client's object path, once registered
  guint suscripcion_ = 0;
  bool termina_la_sesion_ = false;
};

}  // namespace sendal::shell
