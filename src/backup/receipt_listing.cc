#include "backup/receipt_listing.h"

#include <sys/stat.h>

#include <string_view>
#include <utility>

#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "backup/receipt_reader.h"

namespace zd::backup {
namespace {

using json::FoundValue;
using json::JsonReader;

bool is_there(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The listed paths of a receipt of the backup kind; a "files" that is not an array lists nothing.
Status read_listing(JsonReader& reader, bool& is_backup, ListedPaths& listed) {
  FoundValue found;
  std::string scratch;
  return read_receipt_object(reader, [&](std::string_view key) -> Status {
    if (key == "kind") {
      if (auto value = reader.read_any(found, scratch); !value) return value;
      is_backup = found.kind == FoundValue::Kind::kString && found.text == kReceiptKind;
      return {};
    }
    if (key != "files" || !reader.next_opens('[')) return reader.skip_value();
    return reader.read_list([&]() -> Status {
      if (!reader.next_opens('{')) return reader.skip_value();
      return read_receipt_object(reader, [&](std::string_view member) -> Status {
        if (member != "path") return reader.skip_value();
        if (auto value = reader.read_any(found, scratch); !value) return value;
        if (found.kind == FoundValue::Kind::kString) listed.emplace(found.text);
        return {};
      });
    });
  });
}

}  // namespace

std::optional<ListedPaths> read_receipt_listing(const std::filesystem::path& folder) {
  const auto bytes = read_backup_entry(folder / kReceiptFileName, kSmallEntryLimit);
  if (!bytes) return std::nullopt;
  JsonReader reader({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  bool is_backup = false;
  ListedPaths listed;
  if (!reader.next_opens('{') || !read_listing(reader, is_backup, listed) || !reader.finish() || !is_backup) {
    return std::nullopt;
  }
  return listed;
}

Result<EarlierBackup> earlier_backup_in(const std::filesystem::path& destination) {
  const bool has_receipt = is_there(destination / kReceiptFileName);
  if (!has_receipt && !is_there(destination / kIndexFileName)) return EarlierBackup{};
  auto listed = read_receipt_listing(destination);
  if (!listed) return fail(not_a_backups_file_text(has_receipt ? kReceiptFileName : kIndexFileName));
  listed->emplace(kIndexFileName);
  listed->emplace(kReceiptFileName);
  return EarlierBackup{.present = true, .listed = std::move(*listed)};
}

}  // namespace zd::backup
