#pragma once

#include "archive/records.h"

namespace zd::archive {

inline constexpr std::string_view kHomeLibraryName = "Home";

// The catalogue of a root that has none: the library "Home", its collection "General" and that collection's
// Archive "Welcome", each with a new id and its own creation time, and no assets.
ArchiveIndex default_catalogue();

// Mends what older versions and other programs leave in a catalogue, in this order: phone-app assets keep their
// claimed anchor as a claim; a library "Home" exists; every collection has a library, every collection an
// Archive, and every asset an Archive of its own collection. True when anything changed.
bool repair_index(ArchiveIndex& index);

}  // namespace zd::archive
