#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "package/zip_handles.h"

namespace zd {

// A browser backup zip held in memory, its directory read and its declared sizes checked before any entry is
// inflated: a zip that declares too much is refused from its directory alone, and an entry is inflated only when
// asked for.
class BackupZip {
 public:
  // The zip must hold one directory (sole_zip_directory), whose count is checked before libzip reads it, then each
  // entry's declared size and their total; then that no two entries share stored bytes. Folders are left out; a
  // later entry of one name replaces the earlier.
  static Result<BackupZip> open(std::span<const std::uint8_t> zip);

  bool contains(std::string_view name) const { return entries_.contains(name); }

  // The entry's content, read to its end (where its CRC-32 is checked), never past its declared size. Only
  // stored and deflated entries are read.
  Result<std::vector<std::uint8_t>> read(std::string_view name) const;

  // The SHA-256 of what read() would answer, as 64 lowercase hex digits, the content never held whole.
  Result<std::string> digest(std::string_view name) const;

 private:
  struct Entry {
    zip_uint64_t index = 0;
    std::uint64_t declared_bytes = 0;
  };
  // Each piece of the entry's content in turn, as read() reads it.
  Status read_pieces(std::string_view name, const std::function<void(std::span<const std::uint8_t>)>& take) const;

  explicit BackupZip(ZipArchive archive) : archive_(std::move(archive)) {}

  ZipArchive archive_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace zd
