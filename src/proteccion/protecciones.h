#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace sendal {

// Three tri-state flags: true present and active, false present and off, empty (JSON null) where the
// protection does not exist here.
struct Protecciones {
  std::optional<bool> killswitch_activo{};
  std::optional<bool> ipv6_bloqueado{};
  std::optional<bool> dns_protegido{};

  friend bool operator==(const Protecciones&, const Protecciones&) = default;
};

// While the core runs: the kill switch is whether `programa_nft list table inet sendal` exits with 0
// within `plazo` (the program is looked up in PATH; "nft" in production); one still running then is
// killed and reads as off. IPv6 is always blocked by the core's configuration; DNS protection does not
// exist. Nothing here creates or changes firewall rules.
[[nodiscard]] Protecciones sondear_protecciones(const std::filesystem::path& programa_nft,
                                                std::chrono::milliseconds plazo);

}  // namespace sendal
