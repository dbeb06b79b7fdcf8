#pragma once

#include <filesystem>
#include <string_view>

#include "archive/records.h"

namespace zd {

// Whether an asset whose sha256 is `digest` (ASCII case ignored) keeps its original: "original.qvrproof" and
// "original.key" as regular files in its package folder. An asset that holds only the digest (browser import, a
// restore without its original) does not count, so the phone's copy is then never the one to delete.
bool archive_keeps_original(const std::filesystem::path& root, const archive::ArchiveIndex& index,
                            std::string_view digest);

}  // namespace zd
