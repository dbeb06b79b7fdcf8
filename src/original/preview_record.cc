#include "original/preview_record.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file_stamp.h"
#include "base/system_error.h"
#include "util/app_data_dir.h"
#include "util/atomic_file.h"
#include "util/read_file.h"

namespace zd::original {
namespace {

// Far beyond any number of previews left between two listings.
constexpr std::size_t kRecordMaxBytes = 4 * 1024 * 1024;

struct Entry {
  FileIdentity folder;
  std::optional<PageRecord> page;
};

using Entries = std::map<std::string, Entry, std::less<>>;

std::mutex& record_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<std::uint64_t> number_of(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<FileIdentity> identity_of_fields(std::string_view device, std::string_view inode) {
  const auto device_number = number_of(device);
  const auto inode_number = number_of(inode);
  if (!device_number || !inode_number) return std::nullopt;
  return FileIdentity{static_cast<dev_t>(*device_number), static_cast<ino_t>(*inode_number)};
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t end = std::min(line.find(' '), line.size());
    fields.push_back(line.substr(0, end));
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  return fields;
}

// "<name> <device> <inode>", then " <page device> <page inode> <page sha256> <copy device> <copy inode>" when a
// page was made; a line of any other shape is passed over.
Entries parse_entries(std::string_view text) {
  Entries entries;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::vector<std::string_view> fields = fields_of(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (fields.size() != 3 && fields.size() != 8) continue;
    const auto folder = identity_of_fields(fields[1], fields[2]);
    if (!folder) continue;
    Entry entry{*folder, std::nullopt};
    if (fields.size() == 8) {
      const auto page = identity_of_fields(fields[3], fields[4]);
      const auto copy = identity_of_fields(fields[6], fields[7]);
      if (!page || !copy) continue;
      entry.page = PageRecord{*page, std::string(fields[5]), *copy};
    }
    entries.insert_or_assign(std::string(fields[0]), std::move(entry));
  }
  return entries;
}

std::string text_of(const Entries& entries) {
  std::string text;
  const auto add = [&text](FileIdentity file) {
    text += ' ' + std::to_string(file.device) + ' ' + std::to_string(file.inode);
  };
  for (const auto& [name, entry] : entries) {
    text += name;
    add(entry.folder);
    if (entry.page) {
      add(entry.page->page);
      text += ' ' + entry.page->sha256;
      add(entry.page->copy);
    }
    text += '\n';
  }
  return text;
}

Result<std::filesystem::path> record_path() {
  auto data_dir = app_data_dir();
  if (!data_dir) return fail(std::move(data_dir.error()));
  return *data_dir / kPreviewRecordFileName;
}

// The record as it stands; a missing file records nothing. Only a record that was read may be written again, so
// that no entry is ever dropped unread.
Result<Entries> read_entries(const std::filesystem::path& path) {
  auto text = read_text_file(path, kRecordMaxBytes, FinalLink::kRefuse);
  if (!text) {
    if (text.error() == system_error_text(ENOENT)) return Entries();
    return fail(std::move(text.error()));
  }
  return parse_entries(*text);
}

// What the process last read or wrote of the record, while the file's stamp is that one: a listing looks up every
// preview folder, and each lookup would read and parse the whole record again. Under the record's lock.
struct KnownRecord {
  std::filesystem::path path;
  std::optional<FileStamp> stamp;  // none: nothing kept
  Entries entries;
};

KnownRecord& known_record() {
  static KnownRecord record;
  return record;
}

// The record, read again only when its stamp moved since the process last read or wrote it. The stamp is taken
// before the read, so that a change meanwhile moves it past what is kept; a read one just changed, which another
// change in the same tick of the clock might leave with the same stamp, is not kept.
Result<Entries*> current_entries(const std::filesystem::path& path) {
  KnownRecord& record = known_record();
  const std::optional<FileStamp> stamp = file_stamp(path);
  if (stamp && record.stamp == stamp && record.path == path) return &record.entries;
  auto entries = read_entries(path);
  if (!entries) {
    record.stamp.reset();
    return fail(std::move(entries.error()));
  }
  record = KnownRecord{path, stamp && settled(*stamp) ? stamp : std::nullopt, std::move(*entries)};
  return &record.entries;
}

// Reads the record, lets `change` alter it and writes it back when it answers true (and only then alters it), under
// the record's lock. What a failed write leaves in memory is read again.
template <class Change>
Status change_entries(Change&& change) {
  const std::lock_guard lock(record_lock());
  const auto path = record_path();
  if (!path) return fail(path.error());
  auto entries = current_entries(*path);
  if (!entries) return fail(std::move(entries.error()));
  if (!change(**entries)) return {};
  auto written = write_atomic(*path, text_of(**entries));
  known_record().stamp = written ? file_stamp(*path) : std::nullopt;
  return written;
}

std::optional<Entry> entry_of(std::string_view name) {
  const std::lock_guard lock(record_lock());
  const auto path = record_path();
  if (!path) return std::nullopt;
  const auto entries = current_entries(*path);
  if (!entries) return std::nullopt;
  const auto found = (*entries)->find(name);
  if (found == (*entries)->end()) return std::nullopt;
  return found->second;
}

}  // namespace

Status record_preview_folder(std::string_view name, FileIdentity folder) {
  return change_entries([&](Entries& entries) {
    entries.insert_or_assign(std::string(name), Entry{folder, std::nullopt});
    return true;
  });
}

bool is_recorded_preview_folder(std::string_view name, FileIdentity folder) {
  const auto entry = entry_of(name);
  return entry && entry->folder == folder;
}

void forget_preview_folder(std::string_view name) {
  (void)change_entries([&](Entries& entries) { return entries.erase(std::string(name)) > 0; });
}

Status record_preview_page(std::string_view name, const PageRecord& page) {
  return change_entries([&](Entries& entries) {
    const auto found = entries.find(name);
    if (found == entries.end()) return false;
    found->second.page = page;
    return true;
  });
}

RecordedPage recorded_preview_page(std::string_view name, const PageRecord& page) {
  const auto entry = entry_of(name);
  if (!entry || !entry->page || entry->page->page != page.page || entry->page->sha256 != page.sha256) {
    return RecordedPage::kNone;
  }
  return entry->page->copy == page.copy ? RecordedPage::kForThisCopy : RecordedPage::kForAnotherCopy;
}

}  // namespace zd::original
