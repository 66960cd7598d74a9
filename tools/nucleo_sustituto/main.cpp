// A stand-in for the network core, built as `xray` beside `sendal` for development and tests. It honours
// the two command lines the program uses:
//
//   xray run -c <config.json>
//       Reads the document and opens the listeners of its inbounds: "socks" (SOCKS5 CONNECT), "http"
//       (CONNECT and requests with an absolute http:// URI) and "dokodemo-door" tagged "api" (the
//       statistics API, in a protocol of our own). It forwards to loopback destinations only and refuses
//       anything else; every relayed byte is counted as the "proxy" outbound's uplink or downlink and as
//       its inbound's. Serves until killed.
//   xray api statsquery --server=<ip>:<port>
//       Asks the running instance and prints {"stat":[{"name":...,"value":N},...]} as the real core does:
//       indented by four spaces, in no fixed order, a counter at 0 without its "value"; exit status 0, or 1
//       when the server cannot be reached.
//
// Environment switches that make it misbehave on purpose:
//   SENDAL_NUCLEO_MENSAJE=<text>    `run` first prints <text> on standard output.
//   SENDAL_NUCLEO_SALIDA=<n>        `run` then exits at once with status n, reading nothing.
//   SENDAL_NUCLEO_RUIDO=<n>         `run` writes n bytes to standard error before it serves.
//   SENDAL_NUCLEO_RUIDO_TARDIO=<n>  `run` waits 600 ms, writes n bytes to standard output, and only then
//                                   serves.
//   SENDAL_NUCLEO_AYUDANTE=<file>   `run` starts a helper process that waits until killed, and writes its
//                                   pid to <file>, before it serves.
//   SENDAL_NUCLEO_STATS=<text>      `api statsquery` prints <text> as it is instead of asking the server.
//   SENDAL_NUCLEO_STATS_RELLENO=<n> `api statsquery` prints n spaces after <text>.
//   SENDAL_NUCLEO_STATS_SALIDA=<n>  `api statsquery` ends with status n after printing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "comun/descriptor.h"
#include "servidor.h"

namespace {

using sendal::Descriptor;
using sendal::sustituto::Entrada;
using sendal::sustituto::TipoEntrada;

std::optional<int> numero_de_entorno(const char* nombre) {
  const char* valor = std::getenv(nombre);
  if (valor == nullptr) return std::nullopt;
  return std::atoi(valor);
}

std::optional<std::vector<Entrada>> entradas_del_documento(const nlohmann::json& documento) {
  std::vector<Entrada> entradas;
  if (!documento.is_object() || !documento.contains("inbounds") || !documento["inbounds"].is_array()) return std::nullopt;
  for (const auto& entrada : documento["inbounds"]) {
    if (!entrada.is_object()) continue;
    const auto protocolo = entrada.value("protocol", std::string());
    const auto etiqueta = entrada.value("tag", std::string());
    TipoEntrada tipo;
    if (protocolo == "socks") {
      tipo = TipoEntrada::Socks;
    } else if (protocolo == "http") {
      tipo = TipoEntrada::Http;
    } else if (protocolo == "dokodemo-door" && etiqueta == "api") {
      tipo = TipoEntrada::Api;
    } else {
      continue;
    }
    const auto puerto = entrada.value("port", 0);
    if (puerto <= 0 || puerto > 65535) return std::nullopt;
    entradas.push_back({tipo, etiqueta, entrada.value("listen", std::string("127.0.0.1")),
                        static_cast<std::uint16_t>(puerto)});
  }
  return entradas;
}

int ejecutar(const char* ruta_config) {
  if (const char* mensaje = std::getenv("SENDAL_NUCLEO_MENSAJE")) std::cout << mensaje << std::flush;
  if (const auto salida = numero_de_entorno("SENDAL_NUCLEO_SALIDA")) return *salida;
  if (const auto ruido = numero_de_entorno("SENDAL_NUCLEO_RUIDO")) {
    const std::string relleno(static_cast<std::size_t>(*ruido), 'x');
    std::cerr << relleno << std::flush;
  }
  if (const auto ruido = numero_de_entorno("SENDAL_NUCLEO_RUIDO_TARDIO")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::string relleno(static_cast<std::size_t>(*ruido), 'x');
    std::cout << relleno << std::flush;
  }
  if (const char* archivo_pid = std::getenv("SENDAL_NUCLEO_AYUDANTE")) {
    const pid_t ayudante = ::fork();
    if (ayudante == 0) {
      while (true) ::pause();
    }
    std::ofstream(archivo_pid) << ayudante << '\n';
  }
  std::ifstream archivo(ruta_config);
  const auto documento = nlohmann::json::parse(archivo, nullptr, /*allow_exceptions=*/false);
  const auto entradas = entradas_del_documento(documento);
  if (!entradas) {
    std::cerr << "xray: configuracion ilegible: " << ruta_config << '\n';
    return 1;
  }
  return sendal::sustituto::servir(*entradas);
}

std::optional<std::string> preguntar_estadisticas(std::string_view servidor) {
  const auto dos_puntos = servidor.rfind(':');
  if (dos_puntos == std::string_view::npos) return std::nullopt;
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(static_cast<std::uint16_t>(std::atoi(std::string(servidor.substr(dos_puntos + 1)).c_str())));
  if (::inet_pton(AF_INET, std::string(servidor.substr(0, dos_puntos)).c_str(), &dir.sin_addr) != 1) return std::nullopt;
  const Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valido() || ::connect(socket.numero(), reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) return std::nullopt;
  const std::string_view peticion = sendal::sustituto::PETICION_ESTADISTICAS;
  if (::send(socket.numero(), peticion.data(), peticion.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(peticion.size())) {
    return std::nullopt;
  }
  std::string respuesta;
  char bloque[4096];
  ssize_t leido;
  while ((leido = ::recv(socket.numero(), bloque, sizeof bloque, 0)) > 0) respuesta.append(bloque, static_cast<std::size_t>(leido));
  if (leido < 0 || respuesta.empty()) return std::nullopt;
  return respuesta;
}

int consultar(std::string_view argumento) {
  constexpr std::string_view OPCION = "--server=";
  const auto codigo = numero_de_entorno("SENDAL_NUCLEO_STATS_SALIDA").value_or(0);
  if (const char* fijado = std::getenv("SENDAL_NUCLEO_STATS")) {
    std::cout << fijado;
    const auto relleno = numero_de_entorno("SENDAL_NUCLEO_STATS_RELLENO").value_or(0);
    std::cout << std::string(static_cast<std::size_t>(relleno), ' ') << std::flush;
    return codigo;
  }
  const auto respuesta = argumento.starts_with(OPCION) ? preguntar_estadisticas(argumento.substr(OPCION.size())) : std::nullopt;
  if (!respuesta) {
    std::cerr << "xray: no se puede consultar el servidor " << argumento << '\n';
    return 1;
  }
  std::cout << *respuesta << std::flush;
  return codigo;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> argumentos(argv + 1, argv + argc);
  if (argumentos.size() == 3 && argumentos[0] == "run" && argumentos[1] == "-c") return ejecutar(argv[3]);
  if (argumentos.size() == 3 && argumentos[0] == "api" && argumentos[1] == "statsquery") return consultar(argumentos[2]);
  std::cerr << "uso: xray run -c <config.json> | xray api statsquery --server=<ip>:<puerto>\n";
  return 2;
}
