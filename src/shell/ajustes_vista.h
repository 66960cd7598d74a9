#pragma once

#include <webkit2/webkit2.h>

#include "shell/aceleracion.h"
#include "shell/objeto_g.h"

namespace sendal::shell {

// The settings the view is made with: it reaches the network on its own nowhere, and it composites with
// the GPU as `aceleracion` says.
[[nodiscard]] ObjetoG<WebKitSettings> ajustes_vista(PoliticaAceleracion aceleracion);

}  // namespace sendal::shell
