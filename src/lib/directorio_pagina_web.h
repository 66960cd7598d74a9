#pragma once

#include <filesystem>
#include <optional>

namespace sendal {

// The directory of the module WebKit loads into each page process: "pagina-web" beside the running
// program when it is there (the build tree, or a directory of the program's own, where the core is looked
// for too), else where the package installs it; none when neither exists, and the page's process then
// runs without it.
[[nodiscard]] std::optional<std::filesystem::path> directorio_pagina_web();

}  // namespace sendal
