#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "archive/records.h"

namespace zd::archive {

// Moves every inline JPEG thumbnail into the thumbnail store: the files written and flushed first, then each asset
// names its version and lets its data URL go, so that a catalogue saved after it never relies on a file that is not
// on the device. A thumbnail the store cannot take stays inline. Answers how many moved.
std::size_t store_inline_thumbnails(const std::filesystem::path& root, ArchiveIndex& index);

// The form of records read by anyone but the pages (a backup's index): each stored thumbnail back inline as the data
// URL it was, to the byte. One the store no longer holds is null.
void inline_stored_thumbnails(const std::filesystem::path& root, std::span<Asset> assets);

}  // namespace zd::archive
