#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sendal {

// Field names follow the document's keys, so the record reads like the JSON it comes from.
struct NodoCatalogo {
  std::string name{};
  std::string countryCode{};
  std::string flag{};
  std::string config_url{};
  std::uint32_t ping_ms = 0;
  bool isPremium = false;
  std::string origen{};

  bool operator==(const NodoCatalogo&) const = default;
};

struct Catalogo {
  std::uint32_t version = 0;
  std::string updated{};
  std::vector<NodoCatalogo> nodes{};

  bool operator==(const Catalogo&) const = default;
};

}  // namespace sendal
