/*
 * Opens a browser backup zip held in memory in stages, each of which can refuse it before any
 * entry is inflated. It needs one central directory with a bounded entry count, libzip agreeing on
 * that count, each file entry's declared size and the running total within bounds, and finally no
 * two entries sharing stored bytes. Entries are then read on demand through read_pieces, which
 * streams 64 KiB pieces to a callback and fails once more than the declared size arrives; read
 * gathers those pieces and digest hashes them.
 */
#include "browser_import/backup_zip_entries.h"

#include "browser_import/browser_zip_format.h"
#include "browser_import/zip_entry_spans.h"
#include "package/zip_directory.h"
#include "util/file_digest.h"

namespace zd {
namespace {

using namespace browser_zip;

// Turns a libzip error code into libzip's own message text, through a zip_error_t that is finished
// again before returning.
std::string libzip_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

Result<BackupZip> BackupZip::open(std::span<const std::uint8_t> zip) {
  // Only a directory with too many entries gets its own text; any other fault of the directory
  // answers kNotABackupText.
  const auto directory = sole_zip_directory(zip, kMaxEntries);
  if (!directory) {
    return fail(std::string(directory.error() == ZipDirectoryFault::kTooManyEntries ? kTooManyEntriesText
                                                                                    : kNotABackupText));
  }
  auto archive = open_zip_in_memory(zip);
  if (!archive) return fail(std::string(kNotABackupText));
  const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  // libzip must count exactly the entries the directory declares; a negative count or any
  // difference refuses the zip.
  if (count < 0 || static_cast<std::uint64_t>(count) != directory->entries) return fail(std::string(kNotABackupText));

  BackupZip opened(std::move(*archive));
  std::uint64_t total = 0;
  std::vector<ListedEntry> listed;  // as libzip read its directory, for the overlap check
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(opened.archive_.get(), index, 0, &stat) != 0) return fail(zip_strerror(opened.archive_.get()));
    const char* raw_name = zip_get_name(opened.archive_.get(), index, ZIP_FL_ENC_RAW);
    // The raw name and compressed size are recorded for every entry, folders included, so the
    // overlap check sees them all.
    if (raw_name == nullptr || (stat.valid & ZIP_STAT_COMP_SIZE) == 0) return fail(std::string(kNotABackupText));
    listed.push_back({raw_name, stat.comp_size});
    // UTF-8 when the entry says so, else code page 437.
    const char* raw = zip_get_name(opened.archive_.get(), index, ZIP_FL_ENC_STRICT);
    if (raw == nullptr) return fail(zip_strerror(opened.archive_.get()));
    const std::string name = raw;
    // Names ending in a slash or backslash are folders and are skipped before their sizes are
    // looked at.
    if (name.ends_with('/') || name.ends_with('\\')) continue;
    if ((stat.valid & ZIP_STAT_SIZE) == 0) return fail(std::string(kNotABackupText));
    // Each entry must fit kMaxEntryBytes alone, and the running total is checked after each one,
    // so entries that each fit still fail once their sum passes kMaxFileBytes.
    if (stat.size > kMaxEntryBytes) return fail(entry_too_large_text(name));
    total += stat.size;
    if (total > kMaxFileBytes) return fail(std::string(kTooLargeText));
    // A later entry of the same name replaces the earlier one in the map, while both stay in
    // `listed`.
    opened.entries_.insert_or_assign(name, Entry{index, stat.size});
  }
  // Checked once the declared sizes passed, whose texts say more.
  if (!entries_lie_apart(zip, *directory, listed)) return fail(std::string(kNotABackupText));
  return opened;
}

Status BackupZip::read_pieces(std::string_view name,
                              const std::function<void(std::span<const std::uint8_t>)>& take) const {
  const auto found = entries_.find(name);
  if (found == entries_.end()) return fail(missing_text(name));
  // The index and declared size come from open(); the entry's stat is read again here only for its
  // compression method.
  const auto [index, declared_bytes] = found->second;
  zip_t* archive = archive_.get();
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return fail(zip_strerror(archive));
  // Debian's libzip would open bzip2 and more; a browser backup holds stored and deflated entries only.
  if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method != ZIP_CM_STORE &&
      stat.comp_method != ZIP_CM_DEFLATE) {
    return fail(libzip_text(ZIP_ER_COMPNOTSUPP));
  }
  // Opened at the same index that open() recorded for this name.
  const ZipFile file(zip_fopen_index(archive, index, 0));
  if (!file) return fail(zip_strerror(archive));
  // More than the entry declared fails it.
  std::uint64_t read = 0;
  // A 64 KiB buffer reused for every piece, so each span handed to `take` is valid only during
  // that call.
  std::uint8_t piece[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), piece, sizeof piece);
    if (got < 0) return fail(zip_file_strerror(file.get()));
    // A read of zero bytes is the end of the entry and the only way this loop succeeds.
    if (got == 0) return {};
    read += static_cast<std::uint64_t>(got);
    // Example: an entry declaring 100 bytes that inflates to exactly 100 passes; the piece that
    // brings the count to 101 or more fails before `take` sees it.
    if (read > declared_bytes) return fail(entry_too_large_text(name));
    take({piece, static_cast<std::size_t>(got)});
  }
}

Result<std::vector<std::uint8_t>> BackupZip::read(std::string_view name) const {
  // The buffer grows with what arrives.
  std::vector<std::uint8_t> data;
  // When reading fails part-way, the pieces gathered so far go with `data`, and only the error is
  // answered.
  auto read = read_pieces(name, [&](std::span<const std::uint8_t> piece) { data.insert(data.end(), piece.begin(), piece.end()); });
  if (!read) return fail(std::move(read.error()));
  return data;
}

Result<std::string> BackupZip::digest(std::string_view name) const {
  Sha256 hasher;
  // Each piece goes into the hasher as it arrives, so memory stays at the 64 KiB buffer whatever
  // the entry's size.
  auto read = read_pieces(name, [&](std::span<const std::uint8_t> piece) { hasher.update(piece); });
  if (!read) return fail(std::move(read.error()));
  return hasher.finish_hex();
}

}  // namespace zd
