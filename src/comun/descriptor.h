#pragma once

#include <unistd.h>

#include <utility>

namespace sendal {

// Owns one file descriptor and closes it when it goes away; -1 holds nothing.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int numero) : numero_(numero) {}
  Descriptor(Descriptor&& otro) noexcept : numero_(std::exchange(otro.numero_, -1)) {}
  Descriptor& operator=(Descriptor&& otro) noexcept {
    if (this != &otro) {
      cerrar();
      numero_ = std::exchange(otro.numero_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { cerrar(); }

  [[nodiscard]] int numero() const { return numero_; }
  [[nodiscard]] bool valido() const { return numero_ >= 0; }

  // Gives up ownership, for a caller that must see the close's own result.
  [[nodiscard]] int soltar() { return std::exchange(numero_, -1); }

  // A close error leaves nothing to retry: the descriptor is gone either way.
  void cerrar() {
    if (numero_ >= 0) ::close(std::exchange(numero_, -1));
  }

 private:
  int numero_ = -1;
};

}  // namespace sendal
