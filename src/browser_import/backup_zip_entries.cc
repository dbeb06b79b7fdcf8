#include "browser_import/backup_zip_entries.h"

#include <string_view>

#include "browser_import/browser_zip_format.h"
#include "browser_import/zip_end_record.h"
#include "package/zip_handles.h"

namespace zd {
namespace {

using namespace browser_zip;

std::string libzip_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// An entry's content, read in pieces into a buffer that grows with what arrives, never with what the entry
// declares.
Result<std::vector<std::uint8_t>> read_entry(zip_t* archive, zip_uint64_t index, std::string_view name) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return fail(zip_strerror(archive));
  // Debian's libzip would open bzip2 and more; a browser backup holds stored and deflated entries only.
  if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method != ZIP_CM_STORE &&
      stat.comp_method != ZIP_CM_DEFLATE) {
    return fail(libzip_text(ZIP_ER_COMPNOTSUPP));
  }
  const ZipFile file(zip_fopen_index(archive, index, 0));
  if (!file) return fail(zip_strerror(archive));
  std::vector<std::uint8_t> data;
  std::uint8_t piece[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), piece, sizeof piece);
    if (got < 0) return fail(zip_file_strerror(file.get()));
    if (got == 0) return data;
    if (data.size() + static_cast<std::uint64_t>(got) > kMaxEntryBytes) return fail(entry_too_large_text(name));
    data.insert(data.end(), piece, piece + got);
  }
}

}  // namespace

Result<BackupZipEntries> read_backup_zip_entries(std::span<const std::uint8_t> zip) {
  const auto declared = declared_entry_count(zip);
  if (!declared) return fail(std::string(kNotABackupText));
  if (*declared > kMaxEntries) return fail(std::string(kTooManyEntriesText));
  auto archive = open_zip_in_memory(zip);
  if (!archive) return fail(std::string(kNotABackupText));
  const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  if (count < 0) return fail(std::string(kNotABackupText));
  if (static_cast<std::uint64_t>(count) > kMaxEntries) return fail(std::string(kTooManyEntriesText));

  BackupZipEntries entries;
  std::uint64_t total = 0;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    // UTF-8 when the entry says so, else code page 437.
    const char* raw = zip_get_name(archive->get(), index, ZIP_FL_ENC_STRICT);
    if (raw == nullptr) return fail(zip_strerror(archive->get()));
    const std::string name = raw;
    if (name.ends_with('/') || name.ends_with('\\')) continue;
    auto data = read_entry(archive->get(), index, name);
    if (!data) return fail(std::move(data.error()));
    total += data->size();
    if (total > kMaxFileBytes) return fail(std::string(kTooLargeText));
    entries.insert_or_assign(name, std::move(*data));
  }
  return entries;
}

}  // namespace zd
