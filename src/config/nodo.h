#pragma once

#include <cstdint>
#include <string>

namespace sendal {

// A node the core can be configured from. Only analizar_enlace makes these from outside input, so a
// record that came from it holds validated text only.
struct Nodo {
  std::string uuid{};
  std::string host{};
  std::uint16_t port = 0;
  std::string sni{};
  std::string public_key{};
  std::string short_id{};
  std::string fingerprint{};
  std::string flow{};
  std::string transport{};
  std::string grpc_service{};
  std::string label{};

  friend bool operator==(const Nodo&, const Nodo&) = default;
};

// Compact JSON object with the eleven members in field order; the page reads it.
[[nodiscard]] std::string nodo_a_json(const Nodo& nodo);

}  // namespace sendal
