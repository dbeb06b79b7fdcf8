/*
 * Decides whether a new backup of `part` may replace the earlier backup in a folder. The folder's
 * index file counts only when its receipt lists it by SHA-256, and with no receipt nothing is
 * checked. Archive heads are compared first. Only when the earlier backup holds an Archive absent
 * from `part` is the full index parsed, to see whether that Archive has an asset whose id `part`
 * lacks.
 */
#include "backup/earlier_backup.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "archive/record_reader.h"
#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "backup/receipt_listing.h"
#include "util/file_digest.h"

namespace zd::backup {

namespace {

bool holds_archive(const archive::ArchiveIndex& part, std::string_view id) {
  return std::ranges::find(part.archives, id, &archive::Archive::id) != part.archives.end();
}

}  // namespace

Status check_earlier_backup_archives(int folder, const archive::ArchiveIndex& part) {
  const auto receipt = read_receipt_listing(folder);
  if (!receipt) return fail(receipt.error());
  // An empty receipt means the folder holds no earlier backup.
  if (!*receipt) return {};
  const std::string index(kIndexFileName);
  const auto file = open_backup_entry_at(folder, index, index);
  const auto bytes = file ? read_open_backup_entry(*file, index, backup_entry_limit(index))
                          : Result<std::vector<std::uint8_t>>(fail(file.error()));
  if (!bytes || !(*receipt)->lists(index, sha256_hex(*bytes))) return fail(not_a_backups_file_text(index));
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const auto heads = archive::parse_index_heads(text);
  if (!heads) return fail(std::string(kDamagedIndexText));
  if (std::ranges::all_of(heads->archives, [&](const archive::Archive& held) { return holds_archive(part, held.id); })) {
    return {};
  }
  // Only then are the earlier backup's files read: most backups replace one of the same Archives.
  const auto earlier = archive::parse_index(text);
  if (!earlier) return fail(std::string(kDamagedIndexText));
  std::unordered_set<std::string_view> kept;
  // The ids are views into `part`, which outlives the set.
  for (const archive::Asset& asset : part.assets) kept.insert(asset.id);
  for (const archive::Archive& held : earlier->archives) {
    if (holds_archive(part, held.id)) continue;
    // Example: earlier Archive B holds assets x and y; if `part` holds both ids under any Archive,
    // B is not lost.
    const bool lost = std::ranges::any_of(earlier->assets, [&](const archive::Asset& asset) {
      return asset.archive_id == held.id && !kept.contains(asset.id);
    });
    if (lost) return fail(holds_another_archive_text(held.name));
  }
  return {};
}

}  // namespace zd::backup
