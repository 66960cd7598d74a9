#include "shell/navegador_sistema.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "shell/objeto_g.h"

namespace sendal::shell {
namespace {

constexpr std::array<std::string_view, 4> ESQUEMAS_PERMITIDOS = {"http", "https", "mailto", "tel"};

using UriG = Referencia<GUri, g_uri_unref>;

bool direccion_permitida(const std::string& direccion) {
  const UriG uri = UriG::adoptar(g_uri_parse(direccion.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return false;
  const std::string_view esquema = g_uri_get_scheme(uri.get());  // GLib gives the scheme in lower case
  if (std::ranges::find(ESQUEMAS_PERMITIDOS, esquema) == ESQUEMAS_PERMITIDOS.end()) return false;
  // A web address without a host ("https:ruta") is not a page anyone can open.
  const char* anfitrion = g_uri_get_host(uri.get());
  const bool web = esquema == "http" || esquema == "https";
  return !web || (anfitrion != nullptr && *anfitrion != '\0');
}

}  // namespace

std::expected<void, FalloShell> abrir_en_navegador(const std::string& direccion) {
  if (!direccion_permitida(direccion)) return std::unexpected(FalloShell{ErrorShell::DireccionNoPermitida, direccion});
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(direccion.c_str(), nullptr, &error)) {
    const ErrorG fallo = ErrorG::adoptar(error);
    return std::unexpected(FalloShell{ErrorShell::NavegadorNoAbre, direccion, fallo.get()->message});
  }
  return {};
}

}  // namespace sendal::shell
