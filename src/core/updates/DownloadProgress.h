#pragma once

#include <cstdint>
#include <optional>

namespace postwick::updates {

// The fraction of a download done: the file's size over the expected size, at most 1;
// nothing without an expected size of at least 1 byte or without a file size.
[[nodiscard]] std::optional<double> downloadFraction(std::optional<std::int64_t> expected,
                                                     std::optional<std::int64_t> received);

} // namespace postwick::updates
