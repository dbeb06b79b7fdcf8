#pragma once

#include <cstddef>
#include <filesystem>

#include "archive/records.h"

namespace zd::archive {

// Lets go of the stored version of every asset that also holds an inline thumbnail, and answers whether there was
// one: such a thumbnail replaces the stored file, and the catalogue must hold it inline before the file changes, or a
// save cut off in between would leave the catalogue naming bytes that are gone.
bool forget_replaced_thumbnails(ArchiveIndex& index);

// Moves every inline JPEG thumbnail into the thumbnail store: the files written and on the device first, then each
// asset names its version and lets its data URL go, so that a catalogue saved after it never relies on a file that
// is not there. A thumbnail the store cannot take stays inline. Answers how many moved.
std::size_t store_inline_thumbnails(const std::filesystem::path& root, ArchiveIndex& index);

}  // namespace zd::archive
