#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace sendal {

// A mutex that owns its value and remembers when a holder ended abnormally: a guard destroyed while an
// exception unwinds marks the lock broken. Each user of a field decides what a broken lock means for it
// (use it anyway, read it as empty, skip the write); the lock itself never refuses.
template <class T>
class Cerrojo {
 public:
  class Guarda {
   public:
    explicit Guarda(Cerrojo& cerrojo)
        : cerrojo_(&cerrojo), bloqueo_(cerrojo.mutex_), roto_(cerrojo.roto_),
          excepciones_al_entrar_(std::uncaught_exceptions()) {}
    Guarda(Guarda&&) = delete;
    Guarda& operator=(Guarda&&) = delete;
    ~Guarda() {
      if (std::uncaught_exceptions() > excepciones_al_entrar_) cerrojo_->roto_ = true;
    }

    // True when an earlier holder left the lock broken; the value may be half-updated.
    [[nodiscard]] bool roto() const { return roto_; }
    T& operator*() { return cerrojo_->valor_; }
    T* operator->() { return &cerrojo_->valor_; }

   private:
    Cerrojo* cerrojo_;
    std::unique_lock<std::mutex> bloqueo_;
    bool roto_;
    int excepciones_al_entrar_;
  };

  Cerrojo() = default;
  explicit Cerrojo(T valor) : valor_(std::move(valor)) {}
  Cerrojo(const Cerrojo&) = delete;
  Cerrojo& operator=(const Cerrojo&) = delete;

  [[nodiscard]] Guarda bloquear() { return Guarda(*this); }

 private:
  std::mutex mutex_;
  bool roto_ = false;
  T valor_{};
};

}  // namespace sendal
