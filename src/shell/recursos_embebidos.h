#pragma once

#include <glib.h>

#include <string>
#include <string_view>

#include "shell/objeto_g.h"

namespace sendal::shell {

// One of the page files built into the program, by its path under the page address ("/index.html");
// empty when there is no such file.
[[nodiscard]] BytesG buscar_archivo_pagina(std::string_view ruta);

// The script that the shell puts into the page before the page's own scripts run.
[[nodiscard]] std::string guion_puente();

}  // namespace sendal::shell
