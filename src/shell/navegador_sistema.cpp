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

// Spaces and control characters (C0, DEL, and C1 as UTF-8) belong in no address we open: GLib lets them
// through, and the handler that receives the address may split or cut it there.
bool tiene_espacio_o_control(std::string_view direccion) {
  for (std::size_t i = 0; i < direccion.size(); ++i) {
    const auto c = static_cast<unsigned char>(direccion[i]);
    if (c <= 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < direccion.size() && static_cast<unsigned char>(direccion[i + 1]) <= 0x9F) return true;
  }
  return false;
}

bool direccion_permitida(const std::string& direccion) {
  if (tiene_espacio_o_control(direccion)) return false;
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

std::expected<void, ErrorShell> abrir_en_navegador(const std::string& direccion) {
  if (!direccion_permitida(direccion)) {
    return std::unexpected(ErrorShell{TipoErrorShell::DireccionNoPermitida, direccion});
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(direccion.c_str(), nullptr, &error)) {
    const ErrorG fallo = ErrorG::adoptar(error);
    return std::unexpected(ErrorShell{TipoErrorShell::NavegadorNoAbre, direccion, fallo.get()->message});
  }
  return {};
}

}  // namespace sendal::shell
