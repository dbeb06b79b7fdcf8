#include "backup/receipt_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "backup/receipt_reader.h"
#include "backup/staging_judgements.h"
#include "base/ascii.h"
#include "util/file_digest.h"
#include "util/folder_below.h"
#include "util/folder_names.h"

namespace zd::backup {
namespace {

bool is_there(int folder, std::string_view name) {
  struct stat info {};
  return ::fstatat(folder, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether the ".replaced" of a staging folder in `folder` holds `name` with the digest its receipt lists, as a
// move-in cut off there leaves the earlier backup's file (check_backup counts it so). Each file is hashed once as it
// stands, and no more than kMaxStagingFoldersJudged files not hashed before: 400 staging folders each holding a
// sparse index.json of 64 MiB took 38 s, and the backup was refused.
bool put_aside_in_staging(int folder, const std::string& name, const ReceiptListing& receipt) {
  const auto listed = receipt.files.find(name);
  if (listed == receipt.files.end()) return false;
  auto names = names_in_folder(folder);
  if (!names) return false;
  // In name order, so that each check goes on where the last stopped, past those hashed.
  std::ranges::sort(*names);
  std::size_t hashed = 0;
  for (const std::string& entry : *names) {
    if (entry.size() != kBackupStagingNameLength || !entry.starts_with(kBackupStagingPrefix)) continue;
    const FileDescriptor aside = zd::open_folders_below(path_in_open_folder(folder, entry), {kAsideFolderName});
    struct stat info {};
    if (!aside.valid() || ::fstatat(aside.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    auto digest = digest_judged_before(file_stamp(info));
    if (!digest && hashed < kMaxStagingFoldersJudged) {
      ++hashed;
      if (const auto hashed_now = digest_of_entry(aside.get(), name, name)) {
        remember_digest(hashed_now->stamp, hashed_now->sha256);
        digest = hashed_now->sha256;
      }
    }
    if (digest == listed->second) return true;
  }
  return false;
}

}  // namespace

bool ReceiptListing::lists(std::string_view path, std::string_view digest) const {
  const auto listed = files.find(path);
  return listed != files.end() && listed->second == digest;
}

Result<std::optional<ReceiptListing>> read_receipt_listing(int folder) {
  if (!is_there(folder, kReceiptFileName)) return std::nullopt;
  const auto refused = [] { return fail(not_a_backups_file_text(kReceiptFileName)); };
  const std::string name(kReceiptFileName);
  const auto file = open_backup_entry_at(folder, name, name);
  if (!file) return refused();
  auto bytes = read_open_backup_entry(*file, name, kSmallEntryLimit);
  if (!bytes) return refused();
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const auto shape = read_receipt_shape(text);
  if (!shape || !shape->is_backup || !shape->lists_files) return refused();
  ReceiptListing listing;
  const Status read = for_each_listed_file(text, [&](const std::string& path, const std::string& sha256) -> Status {
    listing.files.emplace(path, ascii_lower(sha256));
    return {};
  });
  if (!read) return refused();
  listing.sha256 = sha256_hex(*bytes);
  listing.bytes = std::move(*bytes);
  return listing;
}

std::optional<EntryDigest> digest_of_entry(int folder, const std::string& name, std::string_view relative) {
  const auto file = open_backup_entry_at(folder, name, name);
  if (!file) return std::nullopt;
  const auto stamp = file_stamp(file->get());
  auto digest = hash_open_backup_entry(*file, name, backup_entry_limit(relative));
  if (!stamp || !digest) return std::nullopt;
  return EntryDigest{std::move(*digest), *stamp};
}

Status check_earlier_backup(int folder) {
  const auto receipt = read_receipt_listing(folder);
  if (!receipt) return fail(receipt.error());
  const std::string index(kIndexFileName);
  if (!is_there(folder, index)) {
    if (*receipt && !put_aside_in_staging(folder, index, **receipt)) return fail(not_a_backups_file_text(kReceiptFileName));
    return {};
  }
  const auto digest = digest_of_entry(folder, index, index);
  if (!*receipt || !digest || !(*receipt)->lists(index, digest->sha256)) return fail(not_a_backups_file_text(index));
  return {};
}

}  // namespace zd::backup
