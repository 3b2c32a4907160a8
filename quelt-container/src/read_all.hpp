// Reading a whole file into memory.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <string>

namespace quelt::container {

// What is left of the open file `fd`, to its end, retrying interrupted reads. A file that
// grows past `limit` bytes stops the read with EFBIG; any other failure is the system's
// errno. `fd` stays open: the caller closes it.
[[nodiscard]] std::expected<std::string, int> read_all(int fd,
                                         std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

}  // namespace quelt::container
