#pragma once

#include <filesystem>
#include <functional>

#include "archive/records.h"
#include "base/result.h"

namespace zd::bench {

// The least a listing can do, the baseline of the listing benchmarks: index.json of `root` loaded under the lock
// and the answer written; then `also`, when given, with the catalogue loaded.
Status load_index_and_answer(const std::filesystem::path& root,
                             const std::function<void(const archive::ArchiveIndex&)>& also = {});

}  // namespace zd::bench
