#pragma once

#include <glib.h>

#include <array>
#include <functional>

namespace sendal::shell {

// SIGTERM, SIGINT and SIGHUP (a logout or a shutdown, Ctrl+C, a terminal that closes) end the program in
// order, as closing its window does. GLib's own handler takes each signal, and the main loop of the
// thread's default context hands it to `terminar` there: nothing of ours runs in a signal handler.
class SenalesDeFin {
 public:
  explicit SenalesDeFin(std::function<void()> terminar);
  SenalesDeFin(const SenalesDeFin&) = delete;
  SenalesDeFin& operator=(const SenalesDeFin&) = delete;
  ~SenalesDeFin();

  // The first of them the main loop handed over; 0 for none.
  [[nodiscard]] int recibida() const { return recibida_; }

  // Once the program's own end is done: ends the process by the signal received, as the signal's own
  // action would have, so that whoever sent it sees it did. Returns only when none was received.
  void acabar_como_la_senal() const;

 private:
  struct Fuente {
    SenalesDeFin* senales;
    int senal;
    guint id;
  };
  static gboolean al_recibir(gpointer fuente);

  std::function<void()> terminar_;
  int recibida_ = 0;
  std::array<Fuente, 3> fuentes_{};
};

}  // namespace sendal::shell
