#pragma once

#include <gdk/gdk.h>

#include <functional>

// Xlib's display type, declared here so that users of this header need not include Xlib.
struct _XDisplay;

namespace sendal::shell {

// An X display that goes away (its server ends at a logout, or is killed) would have GDK end the process
// at once, the system's proxy settings still on the listeners. While this lives, the Xlib call that
// finds the display gone runs `terminar` instead, which must do the program's whole end, and the process
// then exits with 1, as GDK's would. On Wayland it does nothing: GDK ends the process itself, with no way
// in, when the compositor goes.
class PantallaPerdida {
 public:
  PantallaPerdida(GdkDisplay* pantalla, std::function<void()> terminar);
  PantallaPerdida(const PantallaPerdida&) = delete;
  PantallaPerdida& operator=(const PantallaPerdida&) = delete;
  // GDK's own handling comes back.
  ~PantallaPerdida();

 private:
  static int avisar(_XDisplay* pantalla);
  static void salir(_XDisplay* pantalla, void* perdida);

  _XDisplay* x_ = nullptr;
  int (*anterior_)(_XDisplay*) = nullptr;
  std::function<void()> terminar_;
};

}  // namespace sendal::shell
