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

std::filesystem::path directorio_datos(const LeerVariable& variable, const LeerCasa& casa) {
  const std::filesystem::path identificador{std::string(ajustes::IDENTIFICADOR)};
  if (const char* xdg = variable("XDG_DATA_HOME"); es_absoluta(xdg)) return std::filesystem::path(xdg) / identificador;
  const char* home = variable("HOME");
  if (const std::string raiz = es_absoluta(home) ? home : casa(); es_absoluta(raiz.c_str())) {
    return std::filesystem::path(raiz) / ".local" / "share" / identificador;
  }
  const char* temporal = variable("TMPDIR");
  return std::filesystem::path(es_absoluta(temporal) ? temporal : "/tmp") / "sendal";
}

}  // namespace sendal
