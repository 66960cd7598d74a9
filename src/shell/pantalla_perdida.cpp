#include "shell/pantalla_perdida.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <iostream>
#include <utility>

namespace sendal::shell {

PantallaPerdida::PantallaPerdida(GdkDisplay* pantalla, std::function<void()> terminar)
    : terminar_(std::move(terminar)) {
  if (!GDK_IS_X11_DISPLAY(pantalla)) return;
  x_ = GDK_DISPLAY_XDISPLAY(pantalla);
  // Xlib calls the error handler, then the exit handler, which alone gets data; GDK's error handler would
  // end the process before the exit handler ran.
  anterior_ = XSetIOErrorHandler(avisar);
  XSetIOErrorExitHandler(x_, salir, this);
}

PantallaPerdida::~PantallaPerdida() {
  if (x_ == nullptr) return;
  XSetIOErrorExitHandler(x_, nullptr, nullptr);
  XSetIOErrorHandler(anterior_);
}

int PantallaPerdida::avisar(_XDisplay* pantalla) {
  std::cerr << "se perdio la pantalla " << DisplayString(pantalla) << ": se cierra Sendal\n";
  return 0;
}

void PantallaPerdida::salir(_XDisplay*, void* datos) {
  static_cast<PantallaPerdida*>(datos)->terminar_();
  ::_exit(1);
}

}  // namespace sendal::shell
