#pragma once

#include <glib-object.h>

#include <string>
#include <utility>

namespace sendal::shell {

// Owns one reference to a GObject (or to a refcounted GLib/WebKit boxed type through `Soltar`) and drops
// it when the holder goes away, so no early return can leak or double-free a reference.
template <class T, void (*Soltar)(T*)>
class Referencia {
 public:
  Referencia() = default;
  // Takes over a reference the caller already owns (a "transfer full" result).
  static Referencia adoptar(T* puntero) { return Referencia(puntero); }

  Referencia(Referencia&& otra) noexcept : puntero_(std::exchange(otra.puntero_, nullptr)) {}
  Referencia& operator=(Referencia&& otra) noexcept {
    if (this != &otra) {
      soltar();
      puntero_ = std::exchange(otra.puntero_, nullptr);
    }
    return *this;
  }
  Referencia(const Referencia&) = delete;
  Referencia& operator=(const Referencia&) = delete;
  ~Referencia() { soltar(); }

  [[nodiscard]] T* get() const { return puntero_; }
  explicit operator bool() const { return puntero_ != nullptr; }

 private:
  explicit Referencia(T* puntero) : puntero_(puntero) {}
  void soltar() {
    if (puntero_ != nullptr) Soltar(std::exchange(puntero_, nullptr));
  }

  T* puntero_ = nullptr;
};

template <class T>
void soltar_objeto(T* objeto) {
  g_object_unref(objeto);
}

template <class T>
using ObjetoG = Referencia<T, soltar_objeto<T>>;

// Widgets and other GInitiallyUnowned objects start with a floating reference: sinking it makes the
// holder the owner, whether or not GTK also holds one.
template <class T>
ObjetoG<T> poseer_objeto(T* objeto) {
  return ObjetoG<T>::adoptar(static_cast<T*>(g_object_ref_sink(objeto)));
}

inline void soltar_texto(char* texto) { g_free(texto); }
using TextoG = Referencia<char, soltar_texto>;

inline void soltar_error(GError* error) { g_error_free(error); }
using ErrorG = Referencia<GError, soltar_error>;

using BytesG = Referencia<GBytes, g_bytes_unref>;

// The bytes as a string of their own; empty for none. A NUL inside is kept, not taken for the end.
inline std::string texto_de(const BytesG& bytes) {
  if (!bytes) return {};
  gsize largo = 0;
  const auto* datos = static_cast<const char*>(g_bytes_get_data(bytes.get(), &largo));
  return largo == 0 ? std::string() : std::string(datos, largo);
}

// A signal handler that is disconnected when the holder goes away; declare it after the objects its
// handler uses, so it goes first. The holder keeps the instance alive but not the handler: disposing the
// instance (GTK does so to a window and its widgets when the window closes) removes every handler first.
class ConexionSenal {
 public:
  ConexionSenal() = default;
  ConexionSenal(gpointer instancia, const char* senal, GCallback manejador, gpointer datos)
      : instancia_(ObjetoG<GObject>::adoptar(G_OBJECT(g_object_ref(instancia)))),
        id_(g_signal_connect(instancia, senal, manejador, datos)) {}
  ConexionSenal(ConexionSenal&& otra) noexcept
      : instancia_(std::move(otra.instancia_)), id_(std::exchange(otra.id_, 0)) {}
  ConexionSenal& operator=(ConexionSenal&&) = delete;
  ConexionSenal(const ConexionSenal&) = delete;
  ConexionSenal& operator=(const ConexionSenal&) = delete;
  ~ConexionSenal() {
    if (instancia_ && id_ != 0 && g_signal_handler_is_connected(instancia_.get(), id_)) {
      g_signal_handler_disconnect(instancia_.get(), id_);
    }
  }

 private:
  ObjetoG<GObject> instancia_;
  gulong id_ = 0;
};

}  // namespace sendal::shell
