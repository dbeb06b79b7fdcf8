#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

// The bytes of the zip the user chose: opened once without blocking, a regular file of at most 1 GiB.
Result<std::vector<std::uint8_t>> read_browser_zip_file(const std::filesystem::path& path);

// True for the ids of the pages' built-in sample packages: "QVN-", four digits, "-", four digits.
bool is_sample_package_id(std::string_view id);

// Imports the packages of a browser backup zip, held in memory, into the Archive root: each new, safe, listed
// package re-keyed with its anchor claims taken out, filed as "browser-import" at the front of the catalogue,
// with the records of its collection merged in. Answers how many were imported.
Result<std::size_t> import_browser_zip(const std::filesystem::path& root, std::span<const std::uint8_t> zip);

}  // namespace zd
