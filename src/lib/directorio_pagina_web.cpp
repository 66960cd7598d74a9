/*
 * Tries two candidate directories in order and returns the first that exists; the error_code
 * overload keeps a failed check from throwing, so it just counts as absent.
 */
#include "lib/directorio_pagina_web.h"

#include <system_error>

#include "ajustes.h"
#include "comun/directorio_programa.h"

namespace sendal {

std::optional<std::filesystem::path> directorio_pagina_web() {
  std::error_code error;
  if (const auto programa = directorio_programa()) {
    auto junto = *programa / "pagina-web";
    if (std::filesystem::is_directory(junto, error)) return junto;
  }
  std::filesystem::path instalado(ajustes::DIR_PAGINA_WEB);
  if (std::filesystem::is_directory(instalado, error)) return instalado;
  return std::nullopt;
}

}  // namespace sendal
