#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace sendal {

// The whole content of the open file `descriptor`, which must be a regular file of at most `limite` bytes:
// anything else is refused with EINVAL, a longer file with EFBIG. The error is the errno of the failed step.
[[nodiscard]] std::expected<std::string, int> leer_regular(int descriptor, std::size_t limite);

}  // namespace sendal
