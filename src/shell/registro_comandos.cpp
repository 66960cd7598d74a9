/*
 * Keeps commands in a map by name and turns a call, given as a name and JSON text, into JSON text
 * or an error text. A call goes through lookup, argument reading, the command itself and a last
 * check that its answer parses as JSON; a refusal at one step ends the call there. The map and the
 * two hook lists have no lock, so registration must be over before several threads use the
 * registry. Hooks and preparations run on whichever thread calls for them.
 */
#include "shell/registro_comandos.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "comun/describir_json.h"
#include "comun/rellenar.h"
#include "shell/error_shell.h"

namespace sendal::shell {
namespace {

// The kind and short text of a parsed argument, for the typed reader's description of it. A parsed
// document holds no binary value and no discarded one.
std::string describir_tipo(const nlohmann::json& valor) {
  switch (valor.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: return describir_json(ClaseJson::Nulo);
    case nlohmann::json::value_t::boolean: return describir_json(ClaseJson::Booleano, valor.dump());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return describir_json(ClaseJson::Entero, valor.dump());
    case nlohmann::json::value_t::number_float: return describir_json(ClaseJson::Flotante, valor.dump());
    case nlohmann::json::value_t::object: return describir_json(ClaseJson::Objeto);
    case nlohmann::json::value_t::array: return describir_json(ClaseJson::Lista);
    // The string goes in raw; dump() would add quotes and escapes.
    case nlohmann::json::value_t::string: return describir_json(ClaseJson::Cadena, valor.get_ref<const std::string&>());
  }
  std::unreachable();
}

// The JSON reader's own description, without the exception's name in brackets before it and without the
// text it had read last, which may be most of the argument.
std::string descripcion_del_lector(const nlohmann::json::exception& fallo) {
  std::string_view texto = fallo.what();
  if (const auto nombre = texto.find("] "); texto.starts_with('[') && nombre != std::string_view::npos) {
    texto.remove_prefix(nombre + 2);
  }
  return std::string(texto.substr(0, texto.find("; last read: ")));
}

std::string argumento_invalido(std::string_view argumento, std::string_view comando, std::string_view motivo) {
  return rellenar("invalid args `{}` for command `{}`: {}", {argumento, comando, motivo});
}

// The names of the registered commands that meet `condicion`, in byte order.
std::vector<std::string> nombres_que(const auto& comandos, const auto& condicion) {
  std::vector<std::string> lista;
  for (const auto& [nombre, comando] : comandos) {
    if (condicion(comando)) lista.push_back(nombre);
  }
  return lista;
}

}  // namespace

// A second command with the same name replaces the first. The name is copied before the move
// because it is needed twice: as the key and inside the command, where the refusals read it.
void RegistroComandos::registrar(Comando comando) {
  auto nombre = comando.nombre;
  comandos_.insert_or_assign(std::move(nombre), std::move(comando));
}

void RegistroComandos::al_cerrar(std::function<void()> abandonar) { al_cerrar_.push_back(std::move(abandonar)); }

void RegistroComandos::al_terminar(std::function<void()> terminar) { al_terminar_.push_back(std::move(terminar)); }

std::vector<std::string> RegistroComandos::nombres(Carril carril) const {
  return nombres_que(comandos_, [carril](const Comando& comando) { return comando.carril == carril; });
}

std::vector<std::string> RegistroComandos::nombres_con_preparacion() const {
  return nombres_que(comandos_, [](const Comando& comando) { return static_cast<bool>(comando.preparar); });
}

// Nothing records that a preparation has run, so each call runs it again; running it once is up to
// the caller.
void RegistroComandos::preparar(std::string_view nombre) const {
  const auto encontrado = comandos_.find(nombre);
  if (encontrado != comandos_.end() && encontrado->second.preparar) encontrado->second.preparar();
}

// Calling this twice runs the hooks twice, and a hook that throws keeps the later ones from
// running.
void RegistroComandos::abandonar() const {
  for (const auto& abandonar : al_cerrar_) abandonar();
}

void RegistroComandos::terminar() const {
  for (const auto& terminar : al_terminar_) terminar();
}

RespuestaComando RegistroComandos::despachar(std::string_view nombre, std::string_view argumentos_json) const {
  const auto encontrado = comandos_.find(nombre);
  if (encontrado == comandos_.end()) return std::unexpected(rellenar("Command {} not found", {nombre}));
  const Comando& comando = encontrado->second;

  ArgumentosComando argumentos;
  // A command that declares no arguments runs whatever the argument text holds, since the text is
  // not even parsed.
  if (!comando.argumentos_texto.empty()) {
    // A refusal of the whole argument object names the first argument the command declares.
    const auto& primera = comando.argumentos_texto.front();
    nlohmann::json objeto;
    try {
      objeto = nlohmann::json::parse(argumentos_json);
    } catch (const nlohmann::json::exception& fallo) {
      return std::unexpected(argumento_invalido(primera, comando.nombre, descripcion_del_lector(fallo)));
    }
    if (!objeto.is_object()) {
      return std::unexpected(argumento_invalido(
          primera, comando.nombre, rellenar("invalid type: {}, expected a map", {describir_tipo(objeto)})));
    }
    // Arguments are checked in declared order and the first bad one is reported: with `a` and `b`
    // declared, {"b":3} is refused for the missing `a` before the type of `b` is looked at.
    // Undeclared keys are ignored.
    for (const auto& clave : comando.argumentos_texto) {
      // This test must precede at(), which throws for an absent key, outside the try above.
      if (!objeto.contains(clave)) {
        return std::unexpected(argumento_invalido(clave, comando.nombre, rellenar("missing field `{}`", {clave})));
      }
      const auto& valor = objeto.at(clave);
      if (!valor.is_string()) {
        return std::unexpected(argumento_invalido(
            clave, comando.nombre, rellenar("invalid type: {}, expected a string", {describir_tipo(valor)})));
      }
      argumentos.emplace(clave, valor.get<std::string>());
    }
  }
  auto respuesta = comando.ejecutar(argumentos);
  // Error texts pass unchecked. An empty success string is not JSON and is refused, so a command
  // with nothing to say must answer "null".
  if (respuesta && !nlohmann::json::accept(*respuesta)) {
    return rechazo({TipoErrorShell::RespuestaIlegible, comando.nombre});
  }
  return respuesta;
}

}  // namespace sendal::shell
