#include "xray_manager/localizar_nucleo.h"

#include <system_error>

namespace sendal {

std::filesystem::path localizar_nucleo() {
  std::error_code error;
  const auto programa = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !programa.has_parent_path()) return "xray";
  return programa.parent_path() / "xray";
}

}  // namespace sendal
