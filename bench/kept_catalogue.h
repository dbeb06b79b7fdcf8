#pragma once

#include <cstddef>
#include <filesystem>

#include "archive/records.h"

namespace zd::bench {

// `assets` records of sealed photos (photo_records.h) written as index.json of `root` as the program keeps it now,
// with their tags.json: each record names its stored thumbnail, whose file is in the thumbnail store (one small JPEG
// for all, named by its version: nothing the benchmarks time reads them), and has its package folder holding the
// files a seal leaves there (empty, for the same reason). Saved, then loaded once, so that later loads need no
// repair; no checked-originals.txt yet, as in a catalogue no listing has looked at. The files are put in by plain
// writes and the whole by one sync: the program's own flush each file, which would make 100,000 slow. Answers the
// catalogue.
archive::ArchiveIndex write_kept_catalogue(const std::filesystem::path& root, std::size_t assets);

}  // namespace zd::bench
