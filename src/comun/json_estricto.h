#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace sendal {

// The one JSON value the text holds, with nothing but JSON whitespace before or after it; a discarded
// value (is_discarded()) for anything else. Unlike nlohmann's own reader, a UTF-8 byte order mark
// before the value is not accepted: it is not whitespace, and nothing we read is written with one.
[[nodiscard]] nlohmann::json leer_json_estricto(std::string_view texto);

}  // namespace sendal
