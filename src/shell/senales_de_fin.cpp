#include "shell/senales_de_fin.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <utility>

namespace sendal::shell {

SenalesDeFin::SenalesDeFin(std::function<void()> terminar) : terminar_(std::move(terminar)) {
  const int senales[] = {SIGTERM, SIGINT, SIGHUP};
  for (std::size_t i = 0; i < fuentes_.size(); ++i) {
    fuentes_[i] = {this, senales[i], 0};
    fuentes_[i].id = g_unix_signal_add(senales[i], al_recibir, &fuentes_[i]);
  }
}

SenalesDeFin::~SenalesDeFin() {
  for (const auto& fuente : fuentes_) g_source_remove(fuente.id);
}

gboolean SenalesDeFin::al_recibir(gpointer datos) {
  const auto& fuente = *static_cast<Fuente*>(datos);
  // A second signal while the end is under way changes nothing: that end puts the settings back.
  if (fuente.senales->recibida_ == 0) {
    fuente.senales->recibida_ = fuente.senal;
    fuente.senales->terminar_();
  }
  return G_SOURCE_CONTINUE;
}

void SenalesDeFin::acabar_como_la_senal() const {
  if (recibida_ == 0) return;
  struct sigaction por_defecto {};
  por_defecto.sa_handler = SIG_DFL;
  ::sigaction(recibida_, &por_defecto, nullptr);
  sigset_t esta;
  sigemptyset(&esta);
  sigaddset(&esta, recibida_);
  ::pthread_sigmask(SIG_UNBLOCK, &esta, nullptr);
  ::raise(recibida_);
  // Only if something kept the signal from ending the process: the shell's convention for it.
  ::_exit(128 + recibida_);
}

}  // namespace sendal::shell
