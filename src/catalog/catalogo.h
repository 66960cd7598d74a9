#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sendal {

// Field names follow the document's keys, so the record reads like the JSON it comes from.
// Texts are views: a read catalog points them into its own document, so that reading copies no text.
struct NodoCatalogo {
  std::string_view name{};
  std::string_view countryCode{};
  std::string_view flag{};
  std::string_view config_url{};
  std::uint32_t ping_ms = 0;
  bool isPremium = false;
  std::string_view origen{};

  bool operator==(const NodoCatalogo&) const = default;
};

struct Catalogo {
  std::uint32_t version = 0;
  std::string_view updated{};
  std::vector<NodoCatalogo> nodes{};

  // What the views of a read catalog see: the document itself, and the decoded text of each string
  // that held escapes. Both are immutable and never move (a deque keeps its elements in place), so
  // copies share them and a moved or copied catalog keeps seeing the same bytes. A catalog made by
  // hand leaves them empty and points its views at texts that outlive it.
  std::shared_ptr<const std::string> documento{};
  std::shared_ptr<const std::deque<std::string>> decodificados{};

  // Equal values, wherever they are kept.
  bool operator==(const Catalogo& otro) const {
    return version == otro.version && updated == otro.updated && nodes == otro.nodes;
  }
};

}  // namespace sendal
