#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace zd {

// The offset of the first byte at which the original and the open suspect differ, the shorter one's length when it is a
// prefix of the other, or none when they are equal. Both are streamed from their start side by side through two 1 MiB
// buffers and the search stops at the first difference. Errors are the system's text of opening or reading either.
Result<std::optional<std::uint64_t>> first_difference(const std::filesystem::path& original, int suspect);

}  // namespace zd
