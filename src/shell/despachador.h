#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/cola_trabajo.h"
#include "shell/registro_comandos.h"

namespace sendal::shell {

// Runs the bridge's calls off the window's thread. Calls on the shared lane run on one long-lived thread,
// one at a time and each to its end, in the order they were sent, refusals included; a command with a
// lane of its own runs on a thread of its own, in order among its own calls.
//
// Every lane's thread lives as long as the dispatcher, and commands start child processes only from them:
// the kernel kills a child when the thread that started it ends (the parent-death signal follows the
// thread, not the process), so a core started from a short-lived thread would die with it.
class Despachador {
 public:
  // Called once with the answer, on the lane's thread; destroyed uncalled for a call dropped at closing.
  using Responder = std::move_only_function<void(RespuestaComando)>;

  // Starts every lane and hands each command's preparation to its lane, ahead of any call; throws
  // std::system_error when the system refuses a thread.
  explicit Despachador(RegistroComandos registro);
  Despachador(const Despachador&) = delete;
  Despachador& operator=(const Despachador&) = delete;
  // Ends as terminar does, if nothing did before; only then does the registry, with whatever its commands
  // hold, go.
  ~Despachador();

  // Always from the same thread.
  void enviar(std::string nombre, std::string argumentos_json, Responder responder);

  // The program's end, once: asks the commands to give up (the registry's closing hooks), drops the calls
  // not yet started, runs the registry's ending work on the shared lane after the call running there, and
  // waits for every lane's thread. Calls sent later are dropped. From the thread that sends.
  void terminar();

 private:
  ColaTrabajo& carril_de(std::string_view nombre);

  RegistroComandos registro_;  // first, so it outlives the lanes that read it
  ColaTrabajo compartido_;
  std::map<std::string, std::unique_ptr<ColaTrabajo>, std::less<>> propios_;
  bool terminado_ = false;
};

}  // namespace sendal::shell
