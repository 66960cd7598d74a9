#include "lib/directorio_datos.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "ajustes.h"

namespace sendal {
namespace {

// Only absolute values count: a relative XDG or HOME value would put the credentials wherever the
// program happened to be started.
bool es_absoluta(const char* ruta) { return ruta != nullptr && ruta[0] == '/'; }

// The user database's entries are small; this only bounds the retries of an odd NSS module.
constexpr std::size_t LIMITE_ENTRADA = 1 << 20;

}  // namespace

std::string casa_del_usuario() {
  std::vector<char> memoria(4096);
  passwd entrada{};
  passwd* encontrada = nullptr;
  int error;
  while ((error = ::getpwuid_r(::geteuid(), &entrada, memoria.data(), memoria.size(), &encontrada)) == ERANGE &&
         memoria.size() < LIMITE_ENTRADA) {
    memoria.resize(memoria.size() * 2);
  }
  if (error != 0 || encontrada == nullptr || entrada.pw_dir == nullptr) return {};
  return entrada.pw_dir;
}

namespace {

// The XDG base directory named by `variable`, else `bajo_casa` in the home directory; empty with neither.
std::filesystem::path directorio_xdg(const LeerVariable& variable, const LeerCasa& casa, const char* nombre,
                                     const std::filesystem::path& bajo_casa) {
  if (const char* xdg = variable(nombre); es_absoluta(xdg)) return xdg;
  const char* home = variable("HOME");
  if (const std::string raiz = es_absoluta(home) ? home : casa(); es_absoluta(raiz.c_str())) {
    return std::filesystem::path(raiz) / bajo_casa;
  }
  return {};
}

}  // namespace

std::filesystem::path directorio_datos(const LeerVariable& variable, const LeerCasa& casa) {
  if (const auto datos = directorio_xdg(variable, casa, "XDG_DATA_HOME", ".local/share"); !datos.empty()) {
    return datos / std::string(ajustes::IDENTIFICADOR);
  }
  const char* temporal = variable("TMPDIR");
  return std::filesystem::path(es_absoluta(temporal) ? temporal : "/tmp") / "sendal";
}

std::filesystem::path directorio_configuracion(const LeerVariable& variable, const LeerCasa& casa) {
  return directorio_xdg(variable, casa, "XDG_CONFIG_HOME", ".config");
}

}  // namespace sendal
