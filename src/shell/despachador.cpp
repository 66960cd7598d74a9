#include "shell/despachador.h"

#include <exception>
#include <utility>

#include "shell/error_shell.h"

namespace sendal::shell {
namespace {

// A command that throws ends as an answer: on a lane's thread nothing above would catch it.
RespuestaComando responder(const RegistroComandos& registro, const std::string& nombre,
                           const std::string& argumentos) {
  try {
    return registro.despachar(nombre, argumentos);
  } catch (const std::exception& excepcion) {
    return rechazo({TipoErrorShell::ComandoInterrumpido, nombre, excepcion.what()});
  } catch (...) {
    return rechazo({TipoErrorShell::ComandoInterrumpido, nombre, "excepcion sin descripcion"});
  }
}

}  // namespace

Despachador::Despachador(RegistroComandos registro) : registro_(std::move(registro)) {
  for (auto& nombre : registro_.nombres(Carril::Propio)) {
    propios_.emplace(std::move(nombre), std::make_unique<ColaTrabajo>());
  }
}

// Every lane stops taking calls before any is waited for; the members then go in reverse order, the
// lanes (each waiting for its running call) before the registry.
Despachador::~Despachador() {
  registro_.abandonar();
  comun_.cerrar();
  for (auto& [nombre, carril] : propios_) carril->cerrar();
}

void Despachador::enviar(std::string nombre, std::string argumentos_json, Responder responder_llamada) {
  const auto propio = propios_.find(nombre);
  ColaTrabajo& carril = propio == propios_.end() ? comun_ : *propio->second;
  carril.encolar([this, nombre = std::move(nombre), argumentos = std::move(argumentos_json),
                  responder_llamada = std::move(responder_llamada)]() mutable {
    responder_llamada(responder(registro_, nombre, argumentos));
  });
}

}  // namespace sendal::shell
