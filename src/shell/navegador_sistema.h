#pragma once

#include <expected>
#include <string>

#include "shell/error_shell.h"

namespace sendal::shell {

// Hands an http, https, mailto or tel address to the user's default application for it (through GIO);
// any other address is refused without starting anything.
[[nodiscard]] std::expected<void, ErrorShell> abrir_en_navegador(const std::string& direccion);

}  // namespace sendal::shell
