#pragma once

#include <filesystem>

namespace sendal {

// The core executable: "xray" beside the running program; the bare name "xray" when the program's own
// path cannot be read (then tested against the working directory and found through PATH when spawned).
[[nodiscard]] std::filesystem::path localizar_nucleo();

}  // namespace sendal
