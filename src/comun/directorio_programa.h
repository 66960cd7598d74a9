#pragma once

#include <filesystem>
#include <optional>

namespace sendal {

// The directory of the running program's executable (symbolic links resolved); none when the kernel
// cannot say.
[[nodiscard]] std::optional<std::filesystem::path> directorio_programa();

}  // namespace sendal
