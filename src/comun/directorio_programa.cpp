/*
 * Reads Linux's /proc/self/exe link through the overload that reports errors by code, so failure
 * gives nullopt without throwing.
 */
#include "comun/directorio_programa.h"

#include <system_error>

namespace sendal {

std::optional<std::filesystem::path> directorio_programa() {
  std::error_code error;
  const auto programa = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !programa.has_parent_path()) return std::nullopt;
  return programa.parent_path();
}

}  // namespace sendal
