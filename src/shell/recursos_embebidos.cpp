#include "shell/recursos_embebidos.h"

#include <gio/gio.h>

// The generated header declares its accessor without C linkage guards.
extern "C" {
#include "recursos_shell.h"
}

namespace sendal::shell {
namespace {

BytesG buscar(const std::string& ruta) {
  return BytesG::adoptar(
      g_resource_lookup_data(sendal_recursos_get_resource(), ruta.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
}

}  // namespace

BytesG buscar_archivo_pagina(std::string_view ruta) {
  // Only absolute paths name a page file; anything else could not come from a parsed address.
  if (!ruta.starts_with('/')) return {};
  return buscar("/sendal/pagina" + std::string(ruta));
}

std::string guion_puente() {
  return texto_de(buscar("/sendal/shell/puente.js"));
}

}  // namespace sendal::shell
