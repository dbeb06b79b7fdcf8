/*
 * Writes and reads a folder's package.key: normal writes replace it through write_atomic, staged
 * writes go straight to the file, and reads are bounded and refuse a final symlink.
 */
#include "package/package_key.h"

#include "package/package_format.h"
#include "util/atomic_file.h"
#include "util/direct_file.h"
#include "util/read_file.h"

namespace zd {

Status write_package_key(const std::filesystem::path& folder, std::span<const std::uint8_t> key) {
  return write_atomic(folder / kPackageKeyFileName, key, 0600);
}

Status write_staged_package_key(const std::filesystem::path& folder, std::span<const std::uint8_t> key) {
  return write_file_directly(folder / kPackageKeyFileName, key, 0600);
}

Result<std::vector<std::uint8_t>> read_package_key(const std::filesystem::path& folder) {
  auto key = read_file_bytes(folder / kPackageKeyFileName, kMaxPackageKeyFileBytes, FinalLink::kRefuse);
  // Any read failure becomes this one text; the key's length is checked by callers.
  if (!key) return fail("The package key is not in this Archive.");
  return key;
}

}  // namespace zd
