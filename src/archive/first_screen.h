#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "archive/records.h"

namespace zd::archive {

// The listing's first part: what the Archive page shows first of a large catalogue, sent ahead of the whole
// answer so that the first tiles need not wait for tens of megabytes to reach the page.

// Enough for the first screen of a large window at the smallest tiles, in either view.
inline constexpr std::size_t kFirstScreenAssets = 500;
// Below this many assets the whole answer reaches the page about as soon as a part would.
inline constexpr std::size_t kFirstPartFromAssets = 2000;

// The catalogue as the listing answers it (answer_json), with only the kFirstScreenAssets assets that come first
// in the page's default order (sealedAt as text, newest first, ties in catalogue order), kept in catalogue order;
// none for a catalogue of fewer than kFirstPartFromAssets assets.
std::optional<std::string> first_screen_answer(const ArchiveIndex& index);

}  // namespace zd::archive
