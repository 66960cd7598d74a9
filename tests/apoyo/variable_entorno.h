#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace sendal::prueba {

// Sets (or, with nullopt, unsets) one environment variable for the life of the object, then puts the
// old value back. Children started meanwhile inherit it.
class VariableEntorno {
 public:
  VariableEntorno(std::string nombre, const std::optional<std::string>& valor) : nombre_(std::move(nombre)) {
    if (const char* actual = ::getenv(nombre_.c_str())) anterior_ = actual;
    poner(valor);
  }
  VariableEntorno(const VariableEntorno&) = delete;
  VariableEntorno& operator=(const VariableEntorno&) = delete;
  ~VariableEntorno() { poner(anterior_); }

 private:
  void poner(const std::optional<std::string>& valor) {
    if (valor) {
      ::setenv(nombre_.c_str(), valor->c_str(), 1);
    } else {
      ::unsetenv(nombre_.c_str());
    }
  }

  std::string nombre_;
  std::optional<std::string> anterior_;
};

}  // namespace sendal::prueba
