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

// A preparation only spares the first call some work: one that fails leaves that work to the call, which
// then answers for it.
void preparar(const RegistroComandos& registro, const std::string& nombre) {
  try {
    registro.preparar(nombre);
  } catch (...) {
  }
}

}  // namespace

Despachador::Despachador(RegistroComandos registro) : registro_(std::move(registro)) {
  for (auto& nombre : registro_.nombres(Carril::Propio)) {
    propios_.emplace(std::move(nombre), std::make_unique<ColaTrabajo>());
  }
  for (auto& nombre : registro_.nombres_con_preparacion()) {
    ColaTrabajo& carril = carril_de(nombre);
    carril.encolar([this, nombre = std::move(nombre)] { preparar(registro_, nombre); });
  }
}

Despachador::~Despachador() { terminar(); }

// Every lane stops taking calls before any is waited for.
void Despachador::terminar() {
  if (terminado_) return;
  terminado_ = true;
  registro_.abandonar();
  for (auto& [nombre, carril] : propios_) carril->cerrar();
  compartido_.terminar([this] {
    try {
      registro_.terminar();
    } catch (...) {
      // Nothing above the lane could catch it; the work left undone is what the next start repairs.
    }
  });
  for (auto& [nombre, carril] : propios_) carril->terminar();
}

ColaTrabajo& Despachador::carril_de(std::string_view nombre) {
  const auto propio = propios_.find(nombre);
  return propio == propios_.end() ? compartido_ : *propio->second;
}

void Despachador::enviar(std::string nombre, std::string argumentos_json, Responder responder_llamada) {
  ColaTrabajo& carril = carril_de(nombre);
  carril.encolar([this, nombre = std::move(nombre), argumentos = std::move(argumentos_json),
                  responder_llamada = std::move(responder_llamada)]() mutable {
    responder_llamada(responder(registro_, nombre, argumentos));
  });
}

}  // namespace sendal::shell
