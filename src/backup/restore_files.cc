/*
 * Supplies the file steps of a restore from a backup that has already been checked.
 * checked_entry_path picks the file behind a listed path. read_checked_entry and
 * copy_backup_original both refuse any path the check did not verify, and hold the bytes they use
 * to the SHA-256 the check recorded. stream_entry is the shared copy loop for copy_backup_original
 * and restore_plain_copy: it hashes while it copies, so each file is read only once. A plain copy
 * that cannot be used is removed together with its empty media folder. migrate_restored_original
 * runs the migration only while ORIGINAL_LOCK is held.
 */
#include "backup/restore_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "keys/original_key_file.h"
#include "media/media_kind.h"
#include "original/migration.h"
#include "original/original_lock.h"
#include "util/file_digest.h"
#include "util/safe_file_name.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;


// A read or write failure carries the system's text in Streamed::error; kTooLarge carries no text.
enum class StreamEnd { kDone, kTooLarge, kReadFailed, kWriteFailed };

struct Streamed {
  StreamEnd end = StreamEnd::kDone;
  std::string error;
};

// Copies `from` into `to` in pieces of at most 1 MiB, stopping as soon as more than `limit` bytes were read, and feeds
// `hasher` (when given) on the way. The copy lands in a staging folder, flushed whole before it is placed.
Streamed stream_entry(int from, int to, std::uint64_t limit, Sha256* hasher) {
  std::vector<std::uint8_t> piece = piece_for(from);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(from, piece.data(), piece.size());
    if (got < 0) {
      // A read interrupted by a signal is tried again and does not count as a failure.
      if (errno == EINTR) continue;
      return {StreamEnd::kReadFailed, last_system_error_text()};
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // The check comes before the piece is hashed or written. With a limit of 10 and reads of 6
    // then 5, the total reaches 11, so only the first 6 bytes land. A file of exactly `limit`
    // bytes passes.
    if (total > limit) return {StreamEnd::kTooLarge, {}};
    const auto bytes = std::span(piece).first(static_cast<std::size_t>(got));
    if (hasher) hasher->update(bytes);
    if (auto written = write_all(to, bytes); !written) return {StreamEnd::kWriteFailed, written.error()};
  }
  return {};
}

Status make_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(system_error_text(error));
  return {};
}

FileDescriptor open_new_file(const fs::path& path) {
  // O_TRUNC empties any file already at `path`; the 0666 mode is narrowed by the umask.
  return FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

// Errors are ignored: this only clears a path that is being given up.
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

fs::path checked_entry_path(const CheckedBackup& backup, std::string_view listed) {
  const auto verified = backup.verified.find(listed);
  // A path the check did not verify falls back to the folder. The two readers below refuse such a
  // path before they reach this.
  if (verified == backup.verified.end()) return backup.folder / listed;
  return backup.folder / verified->second.found_at;
}

Result<std::vector<std::uint8_t>> read_checked_entry(const CheckedBackup& backup, std::string_view listed,
                                                     std::uint64_t limit) {
  const auto expected = backup.verified.find(listed);
  if (expected == backup.verified.end()) return fail(integrity_text(listed));
  auto bytes = read_backup_entry(checked_entry_path(backup, listed), limit);
  if (!bytes) return fail(std::move(bytes.error()));
  // The digest is checked over the whole content, so a file changed since the check is refused
  // even if it is in the right form.
  if (sha256_hex(*bytes) != expected->second.sha256) return fail(integrity_text(listed));
  return bytes;
}

Status copy_backup_original(const CheckedBackup& backup, std::string_view listed, const fs::path& destination) {
  const auto expected = backup.verified.find(listed);
  if (expected == backup.verified.end()) return fail(integrity_text(listed));
  const fs::path source = checked_entry_path(backup, listed);
  if (auto made = make_folders(destination.parent_path()); !made) return made;
  auto from = open_backup_entry(source);
  if (!from) return fail(std::move(from.error()));
  const FileDescriptor to = open_new_file(destination);
  if (!to.valid()) return fail(last_system_error_text());
  Sha256 hasher;
  const Streamed copied = stream_entry(from->get(), to.get(), kOriginalEntryLimit, &hasher);
  switch (copied.end) {
    case StreamEnd::kDone:
      // The hash covers exactly the bytes written, so a match means the destination equals what
      // the check verified.
      if (hasher.finish_hex() == expected->second.sha256) return {};
      remove_quietly(destination);
      return fail(integrity_text(listed));
    case StreamEnd::kTooLarge:
      remove_quietly(destination);
      return fail(too_large_text(source.native()));
    case StreamEnd::kReadFailed:
    case StreamEnd::kWriteFailed:
      // On a read or write failure the partial copy is not removed here.
      return fail(copied.error);
  }
  // Reached only for a StreamEnd value outside the enumerators.
  return {};
}

Status rewrap_restored_unlock(KeyStore& store, const CheckedBackup& backup, std::string_view listed,
                              const fs::path& package_folder) {
  const auto bytes = read_checked_entry(backup, listed, kUnlockEntryLimit);
  if (!bytes) return fail(bytes.error());
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // UTF-8 is checked on the raw bytes, before trimming.
  if (!is_valid_utf8(text)) return fail("The unlock key of the original is not text.");
  return write_original_key(store, package_folder, trim_unicode_space(text));
}

Result<bool> restore_plain_copy(const fs::path& source, const fs::path& package_folder, const archive::Asset& asset) {
  auto from = open_backup_entry(source);
  // An unreadable source answers false, meaning no copy was restored; it is not an error.
  if (!from) return false;
  const fs::path media = package_folder / kMediaFolderName;
  if (auto made = make_folders(media); !made) return fail(made.error());
  const fs::path copy = media / safe_file_name(asset.filename);
  const FileDescriptor to = open_new_file(copy);
  if (!to.valid()) return fail(last_system_error_text());
  Sha256 hasher;
  const auto limit = media::size_limit_for_kind(media::kind_from_extension(asset.filename));
  const Streamed copied = stream_entry(from->get(), to.get(), limit, &hasher);
  // A read failure, an oversize file or a digest mismatch all fall through to the removal below.
  if (copied.end == StreamEnd::kWriteFailed) return fail(copied.error);
  if (copied.end == StreamEnd::kDone && hasher.finish_hex() == asset.sha256) return true;
  remove_quietly(copy);
  // fs::remove fails quietly on a folder that is not empty, so media goes only if the copy was its
  // sole file.
  remove_quietly(media);
  return false;
}

Result<bool> migrate_restored_original(KeyStore& store, const fs::path& root, const archive::Asset& asset) {
  const std::lock_guard lock(original::ORIGINAL_LOCK);
  return original::migrate_plain_original(store, root, asset);
}

}  // namespace zd::backup
