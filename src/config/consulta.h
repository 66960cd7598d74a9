#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sendal {

// Only the first pieces of a query are read, so a huge query costs no more than a short one.
inline constexpr std::size_t MAXIMO_PIEZAS_CONSULTA = 32;

// The query keys the link parser uses; every other key is ignored.
enum class ClaveConsulta : std::uint8_t { Security, Sni, Pbk, Sid, Flow, Fp, Type, ServiceName };
inline constexpr std::size_t CLAVES_CONSULTA = 8;

// The raw (not yet percent-decoded) value of each known key, views into the query.
class ValoresConsulta {
 public:
  // The value of the key's first occurrence; empty when the key is absent.
  [[nodiscard]] std::string_view operator[](ClaveConsulta clave) const {
    return valores_[indice(clave)].value_or(std::string_view{});
  }

  // Keeps the value unless the key has already been seen: the first occurrence wins.
  void anotar(ClaveConsulta clave, std::string_view valor) {
    std::optional<std::string_view>& anotado = valores_[indice(clave)];
    if (!anotado) anotado = valor;
  }

 private:
  static constexpr std::size_t indice(ClaveConsulta clave) { return static_cast<std::size_t>(clave); }

  std::array<std::optional<std::string_view>, CLAVES_CONSULTA> valores_{};
};

// Reads the first 32 "&"-separated pieces of the query. In each, the key is the text before the first
// "=" (a piece without one, or with an empty key, is skipped but still counts towards the 32) and
// matches case-insensitively in ASCII, never percent-decoded, so "%73ni" is not "sni"; the value is
// everything after that "=".
[[nodiscard]] ValoresConsulta leer_consulta(std::string_view consulta);

}  // namespace sendal
