#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "archive/records.h"

namespace zd::testing {

// Catalogues for the tests of the organising commands, written where the program reads them.

// A catalogue that loads without a repair: libraries "Home" (lib-home) and "Trips" (lib-trips); collections
// "General" (col-general, Home) and "Travel" (col-travel, Trips); Archives "Welcome" (arc-welcome, General, 0),
// "Summer" (arc-summer, Travel, 1) and "Raw" (arc-raw, Travel, 2); assets "asset-1" in Summer and "asset-2" in Raw.
archive::ArchiveIndex sample_catalogue();

archive::Library sample_library(std::string id, std::string name, std::int32_t sort_order);
archive::Asset sample_asset(std::string id, const archive::Archive& archive);

// Keeps the Archive's packages in `folder`, whose storage root names it as a move there would.
void keep_archive_on(archive::Archive& archive, const std::filesystem::path& folder);

// Writes index.json into `root` (made when missing) and answers its bytes.
std::string write_catalogue(const std::filesystem::path& root, const archive::ArchiveIndex& index);

// index.json of `root`, read back.
archive::ArchiveIndex read_catalogue(const std::filesystem::path& root);

// The bytes of a file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

}  // namespace zd::testing
