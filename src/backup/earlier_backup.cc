#include "backup/earlier_backup.h"

#include <algorithm>
#include <string>

#include "archive/record_reader.h"
#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "backup/receipt_listing.h"
#include "util/file_digest.h"

namespace zd::backup {

Status check_earlier_backup_archives(int folder, std::span<const archive::Archive> archives) {
  const auto receipt = read_receipt_listing(folder);
  if (!receipt) return fail(receipt.error());
  if (!*receipt) return {};
  const std::string index(kIndexFileName);
  const auto file = open_backup_entry_at(folder, index, index);
  const auto bytes = file ? read_open_backup_entry(*file, index, backup_entry_limit(index))
                          : Result<std::vector<std::uint8_t>>(fail(file.error()));
  if (!bytes || !(*receipt)->lists(index, sha256_hex(*bytes))) return fail(not_a_backups_file_text(index));
  const auto earlier = archive::parse_index_heads({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  if (!earlier) return fail(std::string(kDamagedIndexText));
  for (const archive::Archive& held : earlier->archives) {
    if (std::ranges::find(archives, held.id, &archive::Archive::id) == archives.end()) {
      return fail(holds_another_archive_text(held.name));
    }
  }
  return {};
}

}  // namespace zd::backup
