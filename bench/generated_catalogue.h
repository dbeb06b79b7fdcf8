#pragma once

#include <cstddef>

#include "archive/records.h"

namespace zd::bench {

// A catalogue of `asset_count` assets in 20 collections, each asset with a thumbnail data URL of `thumbnail_bytes`
// (none for 0), made from a fixed sequence so that every run measures the same bytes.
archive::ArchiveIndex generated_catalogue(std::size_t asset_count, std::size_t thumbnail_bytes);

}  // namespace zd::bench
