#include "shell/registro_comandos.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "comun/rellenar.h"

namespace sendal::shell {
namespace {

// Describes a JSON value the way a typed reader does when it wanted a string: the kind, and the value
// itself where it is short and printable.
std::string describir_tipo(const nlohmann::json& valor) {
  switch (valor.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return rellenar("boolean `{}`", {valor.dump()});
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return rellenar("integer `{}`", {valor.dump()});
    case nlohmann::json::value_t::number_float: return rellenar("floating point `{}`", {valor.dump()});
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::string: return rellenar("string {}", {valor.dump()});
    case nlohmann::json::value_t::binary: return "bytes";
    case nlohmann::json::value_t::discarded: return "unit value";
  }
  return "unit value";
}

std::string argumento_invalido(std::string_view argumento, std::string_view comando, std::string_view motivo) {
  return rellenar("invalid args `{}` for command `{}`: {}", {argumento, comando, motivo});
}

}  // namespace

void RegistroComandos::registrar(Comando comando) {
  auto nombre = comando.nombre;
  comandos_.insert_or_assign(std::move(nombre), std::move(comando));
}

void RegistroComandos::al_cerrar(std::function<void()> abandonar) { al_cerrar_.push_back(std::move(abandonar)); }

std::vector<std::string> RegistroComandos::nombres(Carril carril) const {
  std::vector<std::string> lista;
  for (const auto& [nombre, comando] : comandos_) {
    if (comando.carril == carril) lista.push_back(nombre);
  }
  return lista;
}

void RegistroComandos::abandonar() const {
  for (const auto& abandonar : al_cerrar_) abandonar();
}

RespuestaComando RegistroComandos::despachar(std::string_view nombre, std::string_view argumentos_json) const {
  const auto encontrado = comandos_.find(nombre);
  if (encontrado == comandos_.end()) return std::unexpected(rellenar("Command {} not found", {nombre}));
  const Comando& comando = encontrado->second;

  ArgumentosComando argumentos;
  if (!comando.argumentos_texto.empty()) {
    const auto objeto = nlohmann::json::parse(argumentos_json, nullptr, /*allow_exceptions=*/false);
    for (const auto& clave : comando.argumentos_texto) {
      if (!objeto.is_object() || !objeto.contains(clave)) {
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
  return comando.ejecutar(argumentos);
}

}  // namespace sendal::shell
