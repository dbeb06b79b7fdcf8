/*
 * Runs the phone-import pick in order: an open dialog, a read grant for the chosen path, an access
 * check against the allowed roots, a bounded read of the transfer file, manifest parsing, then
 * checks of version, key and file count. Every refusal returns before set_pending_transfer, so an
 * earlier pick stays pending. The identity kept with the pick is the stamp of the descriptor whose
 * bytes were parsed.
 */
#include "phone_import/pick_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "access/read_access.h"
#include "base/file_descriptor.h"
#include "base/file_stamp.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "phone_import/transfer_format.h"
#include "util/canonical_path.h"
#include "util/read_file.h"

namespace zd {
namespace {

constexpr std::string_view kNotAPathText = "URL is not a valid path";
constexpr std::string_view kNoFolderText = "The transfer file has no folder.";
constexpr std::string_view kNewerVersionText = "This transfer was made by a newer DizudaviZez.";
constexpr std::string_view kNoKeyText = "This transfer has no unlock key.";
constexpr std::string_view kNoFilesText = "This transfer has no files.";

std::string unreadable_text(const std::string& reason) { return "The transfer file could not be read: " + reason; }

// Bytes and stamp come from one descriptor, so both describe the same file.
struct TransferBytes {
  std::vector<std::uint8_t> bytes;
  FileStamp identity;
};

// The transfer file, opened once without blocking (a FIFO put in its place cannot stall the worker), read only
// while it is a regular file within the bound.
Result<TransferBytes> read_transfer_file(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return fail(unreadable_text(last_system_error_text()));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return fail(unreadable_text(last_system_error_text()));
  // Only a regular file's size is checked up front, so a file one byte past the bound is refused
  // without reading. FIFOs and folders go on to the read, and its error becomes the answer.
  if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > transfer_format::kMaxFileBytes) {
    return fail(std::string(kNotATransferText));
  }
  // The read is given the same bound as the size check.
  auto bytes = read_open_file_bytes(file.get(), transfer_format::kMaxFileBytes);
  if (!bytes) return fail(unreadable_text(bytes.error()));
  return TransferBytes{std::move(*bytes), file_stamp(status)};
}

}  // namespace

std::string too_many_files_text(std::size_t count) {
  return "This transfer lists " + std::to_string(count) + " files. Import at most " +
         std::to_string(transfer_format::kMaxFiles) +
         " files at a time; split the transfer on the phone and try again.";
}

Result<std::optional<std::size_t>> pick_phone_transfer(Dialogs& dialogs, ReadAllowList& allow_list,
                                                       TransferState& state) {
  ChooserRequest request{.mode = ChooserMode::kOpenOne,
                         .title = "Import from phone",
                         .filters = {FileFilter{"Phone transfer", {"json"}}},
                         .default_name = {}};
  auto chosen = choose_and_wait(dialogs, std::move(request));
  if (!chosen) {
    // Besides a dialog that never answers, a chooser fails only for a choice that is no local file.
    if (chosen.error() == kClosedChannelText) return fail(std::move(chosen.error()));
    return fail(std::string(kNotAPathText));
  }
  // An empty choice is a cancel: no grant, no read, and the pending transfer is left untouched.
  if (chosen->empty()) return std::nullopt;
  // The grant comes before check_read_access, which is given the allow list the path was just
  // added to.
  allow_read(allow_list, chosen->front());

  auto roots = allowed_roots();
  if (!roots) return fail(std::move(roots.error()));
  auto transfer_file = check_read_access(allow_list, chosen->front(), *roots);
  if (!transfer_file) return fail(std::move(transfer_file.error()));
  if (!transfer_file->has_parent_path()) return fail(std::string(kNoFolderText));
  // The folder is kept canonical, the form that a listed proof's canonical parent is compared
  // with.
  auto transfer_folder = canonical_path(transfer_file->parent_path());
  if (!transfer_folder) return fail(std::string(kNoFolderText));

  auto read = read_transfer_file(*transfer_file);
  if (!read) return fail(std::move(read.error()));
  auto manifest =
      parse_manifest(std::string_view(reinterpret_cast<const char*>(read->bytes.data()), read->bytes.size()));
  if (!manifest) return fail(std::move(manifest.error()));
  // Only the exact kVersion passes; an older version also gets the newer-version text, as the
  // test's version 0 shows.
  if (manifest->version != transfer_format::kVersion) return fail(std::string(kNewerVersionText));
  // The key counts as missing when only Unicode space remains after trimming, but it is stored
  // untrimmed.
  if (trim_unicode_space(manifest->key).empty()) return fail(std::string(kNoKeyText));
  if (manifest->files.empty()) return fail(std::string(kNoFilesText));
  if (manifest->files.size() > transfer_format::kMaxFiles) return fail(too_many_files_text(manifest->files.size()));

  // Counted before the files are moved out of the manifest.
  const std::size_t count = manifest->files.size();
  set_pending_transfer(state, PendingTransfer{.transfer_file = std::move(*transfer_file),
                                              .transfer_folder = std::move(*transfer_folder),
                                              .unlock_key = std::move(manifest->key),
                                              .files = std::move(manifest->files),
                                              .transfer_identity = read->identity});
  return count;
}

}  // namespace zd
