#include "backup/backup_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "backup/receipt_reader.h"
#include "base/ascii.h"
#include "base/system_error.h"

namespace zd::backup {
namespace {

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The parts of a listed path that name folders or the file: empty parts and "." parts left out.
std::vector<std::string_view> named_parts(std::string_view listed) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= listed.size();) {
    std::size_t slash = listed.find('/', start);
    if (slash == std::string_view::npos) slash = listed.size();
    const auto part = listed.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

class EntryChecker {
 public:
  explicit EntryChecker(const std::filesystem::path& folder) : folder_(folder) {}

  Status check(const std::string& listed, const std::string& expected) {
    if (is_unsafe_backup_path(listed)) return fail(unsafe_path_text(listed));
    const auto parts = named_parts(listed);
    std::filesystem::path reached = folder_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      reached /= parts[i];
      if (!is_plain_folder(reached)) return fail(not_in_plain_folder_text(listed));
    }
    // A file is hashed once however often it is listed, under whatever spelling or other hard link; each listing
    // is compared with that digest, within its own byte limit.
    const std::filesystem::path entry = folder_ / listed;
    const std::uint64_t limit = backup_entry_limit(listed);
    auto file = open_backup_entry(entry);
    if (!file) return fail(std::move(file.error()));
    struct stat info {};
    if (::fstat(file->get(), &info) != 0) return fail(last_system_error_text());
    auto known = digests_.find({info.st_dev, info.st_ino});
    if (known == digests_.end()) {
      auto digest = hash_open_backup_entry(*file, entry, limit);
      if (!digest) return fail(std::move(digest.error()));
      known = digests_.emplace(std::pair{info.st_dev, info.st_ino}, std::move(*digest)).first;
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
      return fail(too_large_text(entry.native()));
    }
    if (ascii_lower(expected) != known->second) return fail(integrity_text(listed));
    verified_.emplace(listed, known->second);
    return {};
  }

  VerifiedEntries take() { return std::move(verified_); }

 private:
  const std::filesystem::path& folder_;
  std::map<std::pair<dev_t, ino_t>, std::string> digests_;
  VerifiedEntries verified_;
};

}  // namespace

bool is_unsafe_backup_path(std::string_view listed) {
  if (listed.empty() || listed.front() == '/') return true;
  if (listed.starts_with("./") || listed == ".") return true;
  const auto parts = named_parts(listed);
  // Deeper paths than the writer makes would cost a walk of every parent folder for each listing.
  if (parts.size() > kMostPathParts) return true;
  return std::ranges::find(parts, "..") != parts.end();
}

Result<VerifiedEntries> check_backup(const std::filesystem::path& folder) {
  if (!is_plain_folder(folder)) return fail(std::string(kNotABackupText));
  const auto receipt = read_backup_entry(folder / kReceiptFileName, kSmallEntryLimit);
  if (!receipt) return fail(std::string(kMissingReceiptText));
  const auto text = as_text(*receipt);
  const auto shape = read_receipt_shape(text);
  if (!shape) return fail(shape.error());
  if (!shape->is_backup) return fail(std::string(kNotABackupText));
  if (!shape->lists_files) return fail(std::string(kMissingReceiptText));

  EntryChecker checker(folder);
  const auto checked = for_each_listed_file(
      text, [&](const std::string& listed, const std::string& expected) { return checker.check(listed, expected); });
  if (!checked) return fail(std::move(checked.error()));
  auto verified = checker.take();
  if (!verified.contains(kIndexFileName)) return fail(std::string(kMissingIndexText));
  return verified;
}

bool holds_backup_receipt(const std::filesystem::path& folder) {
  const auto receipt = read_backup_entry(folder / kReceiptFileName, kSmallEntryLimit);
  if (!receipt) return false;
  const auto shape = read_receipt_shape(as_text(*receipt));
  return shape && shape->is_backup;
}

}  // namespace zd::backup
