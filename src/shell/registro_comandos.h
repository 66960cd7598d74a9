#pragma once

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sendal::shell {

// A command's answer: JSON text on success, or the error text the page shows unchanged.
using RespuestaComando = std::expected<std::string, std::string>;

// The text arguments a command declared, already read and type-checked by the bridge.
using ArgumentosComando = std::map<std::string, std::string, std::less<>>;

// Where a command runs: on the shared command thread, one at a time with the others in delivery order,
// or on a thread of its own, so that however long it takes it holds no other command up.
enum class Carril { Compartido, Propio };

struct Comando {
  std::string nombre;
  std::vector<std::string> argumentos_texto;
  std::function<RespuestaComando(const ArgumentosComando&)> ejecutar;
  Carril carril = Carril::Compartido;
  // Work the command's lane does once, as soon as the lanes start and before the command's first call:
  // what would otherwise hold that first call up.
  std::function<void()> preparar = {};
};

// The bridge's side of the commands: it knows their names, argument lists and lanes, never their
// meaning. Everything here runs without GTK, so the refusals are tested as plain functions.
class RegistroComandos {
 public:
  void registrar(Comando comando);

  // `abandonar` runs once when the program ends, on the closing thread, while commands may still be
  // running: it must make them end soon (a download gives up, for instance).
  void al_cerrar(std::function<void()> abandonar);

  // `terminar` runs once when the program ends, however it ends, on the shared command lane after the
  // call running there and before the lane's thread goes: what must not be left undone, where the
  // commands do their work (the core stopped, the system's settings put back). It must not throw.
  void al_terminar(std::function<void()> terminar);

  // Looks the name up byte for byte, reads the declared arguments from the JSON object text and runs
  // the command; an unknown name or a missing or mistyped argument is refused without running it, and
  // an answer that is not JSON text is refused after.
  [[nodiscard]] RespuestaComando despachar(std::string_view nombre, std::string_view argumentos_json) const;

  // The names of the commands registered on the given lane.
  [[nodiscard]] std::vector<std::string> nombres(Carril carril) const;

  // The names of the commands that have a preparation, and the running of one (nothing for another name).
  [[nodiscard]] std::vector<std::string> nombres_con_preparacion() const;
  void preparar(std::string_view nombre) const;

  // Runs the closing hooks, in the order they were given.
  void abandonar() const;

  // Runs the ending work, in the order it was given.
  void terminar() const;

 private:
  std::map<std::string, Comando, std::less<>> comandos_;
  std::vector<std::function<void()>> al_cerrar_;
  std::vector<std::function<void()>> al_terminar_;
};

}  // namespace sendal::shell
