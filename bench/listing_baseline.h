#pragma once

#include <filesystem>

#include "base/result.h"

namespace zd::bench {

// The least a listing can do, the baseline of the listing benchmarks: index.json of `root` loaded under the lock
// and the answer written.
Status load_index_and_answer(const std::filesystem::path& root);

}  // namespace zd::bench
