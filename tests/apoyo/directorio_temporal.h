/*
 * Gives each test its own directory, tied to the life of one object.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace sendal::prueba {

// A fresh directory under the system's temporary directory, removed with everything in it at the end.
class DirectorioTemporal {
 public:
  DirectorioTemporal() {
    // mkdtemp replaces the six X in place, so it needs a writable string.
    std::string plantilla = (std::filesystem::temp_directory_path() / "sendal-prueba-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp: " + plantilla);
    ruta_ = plantilla;
  }
  // A copy would delete the directory while the other object still uses it.
  DirectorioTemporal(const DirectorioTemporal&) = delete;
  DirectorioTemporal& operator=(const DirectorioTemporal&) = delete;
  ~DirectorioTemporal() {
    // With an error_code, a failed removal is ignored instead of throwing from the destructor.
    std::error_code ignorado;
    std::filesystem::remove_all(ruta_, ignorado);
  }

  [[nodiscard]] const std::filesystem::path& ruta() const { return ruta_; }
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& nombre) const { return ruta_ / nombre; }

 private:
  std::filesystem::path ruta_;
};

}  // namespace sendal::prueba
