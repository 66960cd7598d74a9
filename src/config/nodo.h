#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sendal {

// The fields of a node as views: what a Nodo is made from. Views only live as long as what they see.
struct CamposNodo {
  std::string_view uuid{};
  std::string_view host{};
  std::uint16_t port = 0;
  std::string_view sni{}, public_key{}, short_id{}, fingerprint{}, flow{}, transport{}, grpc_service{}, label{};
};

// A node the core can be configured from. Only analizar_enlace makes these from outside input, so a
// record that came from it holds validated text only. Its ten texts are owned back to back in one
// block, kept inside the record when they fit (those of usual links do) and on the heap otherwise: a
// parsed link is mostly this record, and it then costs no allocation at all.
class Nodo {
 public:
  Nodo() = default;
  explicit Nodo(const CamposNodo& campos);
  // Copies and moves take the bytes in use, never the rest of the inline buffer; a node moved from is
  // left empty.
  Nodo(const Nodo& otro);
  Nodo& operator=(const Nodo& otro);
  Nodo(Nodo&& otro) noexcept;
  Nodo& operator=(Nodo&& otro) noexcept;
  ~Nodo() = default;

  [[nodiscard]] std::string_view uuid() const { return texto(UUID); }
  [[nodiscard]] std::string_view host() const { return texto(HOST); }
  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::string_view sni() const { return texto(SNI); }
  [[nodiscard]] std::string_view public_key() const { return texto(PUBLIC_KEY); }
  [[nodiscard]] std::string_view short_id() const { return texto(SHORT_ID); }
  [[nodiscard]] std::string_view fingerprint() const { return texto(FINGERPRINT); }
  [[nodiscard]] std::string_view flow() const { return texto(FLOW); }
  [[nodiscard]] std::string_view transport() const { return texto(TRANSPORT); }
  [[nodiscard]] std::string_view grpc_service() const { return texto(GRPC_SERVICE); }
  [[nodiscard]] std::string_view label() const { return texto(LABEL); }

  // The same fields as views into this record; a hand-made variant starts from them.
  [[nodiscard]] CamposNodo campos() const;

  // The block and the ends fix every text, so comparing them compares the fields.
  friend bool operator==(const Nodo& a, const Nodo& b) {
    return a.port_ == b.port_ && a.fines_ == b.fines_ && a.bloque() == b.bloque();
  }

 private:
  enum Texto : std::size_t {
    UUID, HOST, SNI, PUBLIC_KEY, SHORT_ID, FINGERPRINT, FLOW, TRANSPORT, GRPC_SERVICE, LABEL, TEXTOS
  };

  // The ten texts of the sample link take 156 bytes.
  static constexpr std::size_t EN_LINEA = 192;

  [[nodiscard]] std::string_view bloque() const {
    return {fines_.back() <= EN_LINEA ? en_linea_.data() : fuera_.data(), fines_.back()};
  }

  [[nodiscard]] std::string_view texto(Texto cual) const {
    const std::size_t inicio = cual == 0 ? 0 : fines_[cual - 1];
    return bloque().substr(inicio, fines_[cual] - inicio);
  }

  // Left unset: a node is made for every parsed link, and only the bytes in use are ever read.
  std::array<char, EN_LINEA> en_linea_;
  std::string fuera_;
  std::array<std::size_t, TEXTOS> fines_{};
  std::uint16_t port_ = 0;
};

// Compact JSON object with the eleven members in field order; the page reads it.
[[nodiscard]] std::string nodo_a_json(const Nodo& nodo);

}  // namespace sendal
