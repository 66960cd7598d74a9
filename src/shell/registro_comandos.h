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

struct Comando {
  std::string nombre;
  std::vector<std::string> argumentos_texto;
  std::function<RespuestaComando(const ArgumentosComando&)> ejecutar;
};

// The bridge's side of the commands: it knows their names and argument lists, never their meaning.
// Everything here runs without GTK, so the refusals are tested as plain functions.
class RegistroComandos {
 public:
  void registrar(Comando comando);

  // Looks the name up byte for byte, reads the declared arguments from the JSON object text and runs
  // the command; an unknown name or a missing or mistyped argument is refused without running it.
  [[nodiscard]] RespuestaComando despachar(std::string_view nombre, std::string_view argumentos_json) const;

 private:
  std::map<std::string, Comando, std::less<>> comandos_;
};

}  // namespace sendal::shell
