#include "backup/backup_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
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

// The named parts joined by "/": one spelling for every way of listing the same path. A path that ends in "/" or
// "/." names a folder, which a file is not, so it keeps its closing "/".
std::string plain_spelling(std::string_view listed, const std::vector<std::string_view>& parts) {
  std::string spelling;
  for (const std::string_view part : parts) spelling.append(spelling.empty() ? "" : "/").append(part);
  if (listed.ends_with('/') || listed.ends_with("/.")) spelling += '/';
  return spelling;
}

class EntryChecker {
 public:
  explicit EntryChecker(const std::filesystem::path& folder) : folder_(folder) {}

  Status check(const std::string& listed, const std::string& expected) {
    if (is_unsafe_backup_path(listed)) return fail(unsafe_path_text(listed));
    const std::string wanted = ascii_lower(expected);
    const Listing listing{listed, named_parts(listed), backup_entry_limit(listed)};
    const auto in_place = digest_below(folder_, listing);
    if (in_place && *in_place == wanted) {
      verified_.emplace(listed, VerifiedEntry{wanted, listed});
      return {};
    }
    for (const std::string& aside : aside_folders()) {
      const auto there = digest_below(folder_ / aside, listing);
      if (there && *there == wanted) {
        verified_.emplace(listed, VerifiedEntry{wanted, aside + "/" + listed});
        return {};
      }
    }
    if (!in_place) return fail(in_place.error());
    return fail(integrity_text(listed));
  }

  VerifiedEntries take() { return std::move(verified_); }

 private:
  struct Listing {
    const std::string& path;
    std::vector<std::string_view> parts;
    std::uint64_t limit;
  };
  struct Found {
    std::uint64_t size;
    std::string digest;
  };

  // The digest of the file at a listed path below `base`, within that listing's byte limit. A path is looked at
  // once however often and however spelled it is listed, and what the look found (or why it failed) is kept.
  Result<std::string> digest_below(const std::filesystem::path& base, const Listing& listing) {
    std::string key = base.native() + '\0' + plain_spelling(listing.path, listing.parts);
    auto looked = looked_.find(key);
    if (looked == looked_.end()) looked = looked_.emplace(std::move(key), look(base, listing)).first;
    if (!looked->second) return fail(looked->second.error());
    if (looked->second->size > listing.limit) return fail(too_large_text((base / listing.path).native()));
    return looked->second->digest;
  }

  // The file reached through plain folders only, hashed once under whatever other hard link it is listed.
  Result<Found> look(const std::filesystem::path& base, const Listing& listing) {
    std::filesystem::path reached = base;
    for (std::size_t i = 0; i + 1 < listing.parts.size(); ++i) {
      reached /= listing.parts[i];
      if (!is_plain_folder(reached)) return fail(not_in_plain_folder_text(listing.path));
    }
    const std::filesystem::path entry = base / listing.path;
    auto file = open_backup_entry(entry);
    if (!file) return fail(std::move(file.error()));
    struct stat info {};
    if (::fstat(file->get(), &info) != 0) return fail(last_system_error_text());
    const auto size = static_cast<std::uint64_t>(info.st_size);
    auto known = digests_.find({info.st_dev, info.st_ino});
    if (known == digests_.end()) {
      auto digest = hash_open_backup_entry(*file, entry, listing.limit);
      if (!digest) return fail(std::move(digest.error()));
      known = digests_.emplace(std::pair{info.st_dev, info.st_ino}, std::move(*digest)).first;
    } else if (size > listing.limit) {
      return fail(too_large_text(entry.native()));
    }
    return Found{size, known->second};
  }

  // The ".replaced" folders of the backup folder's staging folders, looked for once, when a file is first missed.
  const std::vector<std::string>& aside_folders() {
    if (aside_folders_) return *aside_folders_;
    aside_folders_.emplace();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string name = entry->path().filename().native();
      const std::string aside = name + "/" + std::string(kAsideFolderName);
      if (name.size() == kBackupStagingNameLength && name.starts_with(kBackupStagingPrefix) && is_plain_folder(entry->path()) &&
          is_plain_folder(folder_ / aside)) {
        aside_folders_->push_back(aside);
      }
    }
    return *aside_folders_;
  }

  const std::filesystem::path& folder_;
  std::map<std::string, Result<Found>, std::less<>> looked_;
  std::map<std::pair<dev_t, ino_t>, std::string> digests_;
  std::optional<std::vector<std::string>> aside_folders_;
  VerifiedEntries verified_;
};

}  // namespace

bool is_unsafe_backup_path(std::string_view listed) {
  // A NUL ends a name for the system, which would read only what comes before it.
  if (listed.empty() || listed.front() == '/' || listed.find('\0') != std::string_view::npos) return true;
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
  if (!shape) return fail(std::string(kDamagedReceiptText));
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
