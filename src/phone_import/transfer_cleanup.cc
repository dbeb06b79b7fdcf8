/*
 * Removes the files of the last finished phone import, but only those that still pass every check
 * in may_remove. remove_transfer_files takes the finished import out of the shared state before it
 * works, so a second call finds nothing and fails. One CatalogueOnce is shared by all files of a
 * call. It reads the Archive index only when the first proof file reaches the catalogue check. The
 * transfer file has no fingerprint and never triggers that read.
 */
#include "phone_import/transfer_cleanup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "base/file_stamp.h"
#include "phone_import/kept_original.h"
#include "util/canonical_path.h"

namespace zd {
namespace {

constexpr std::string_view kNothingToCleanText = "There is no finished phone import to clean up.";

// The catalogue the proof files are checked against, read once at the first proof; none when it cannot be had,
// and then no proof file is removed.
class CatalogueOnce {
 public:
  bool keeps_original(std::string_view digest) {
    if (!loaded_) {
      // Set before the attempt, so a missing Archive or unreadable index is not retried for later
      // files; every proof then answers false and stays.
      loaded_ = true;
      if (auto root = archive::archive_root()) {
        if (auto index = archive::snapshot_index(*root)) {
          // The index is moved into the member first and kept_ is then built from that member, as
          // the field comment ties kept_ to index_.
          index_ = std::move(*index);
          kept_.emplace(*root, index_);
        }
      }
    }
    return kept_ && kept_->keeps(digest);
  }

 private:
  bool loaded_ = false;
  archive::ArchiveIndex index_;
  std::optional<KeptOriginals> kept_;  // of index_
};

bool may_remove(const ConsumedFile& file, const std::filesystem::path& transfer_folder, CatalogueOnce& catalogue) {
  struct stat status {};
  // lstat does not follow links, so a path that has become a symlink fails the regular-file test
  // and neither the link nor its target is removed.
  if (::lstat(file.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // A file rewritten or replaced since the import read it no longer matches the recorded stamp and
  // stays.
  if (!same_file_unmodified(file_stamp(status), file.identity)) return false;
  if (!file.path.has_parent_path()) return false;
  auto folder = canonical_path(file.path.parent_path());
  // The real parent folder must be the transfer folder, so a listed path that lies elsewhere is
  // kept.
  if (!folder || !same_folder(*folder, transfer_folder)) return false;
  // Without a fingerprint (the transfer file) the catalogue is not consulted; a proof file needs
  // an asset that keeps its media's original.
  return !file.fingerprint || catalogue.keeps_original(*file.fingerprint);
}

}  // namespace

Result<std::size_t> remove_transfer_files(TransferState& state) {
  auto finished = take_finished_import(state);
  if (!finished) return fail(std::string(kNothingToCleanText));
  CatalogueOnce catalogue;
  std::size_t removed = 0;
  for (const ConsumedFile& file : finished->files) {
    // A file counts only when the checks pass and unlink succeeds; one that vanished between the
    // check and the unlink is skipped, not reported.
    if (may_remove(file, finished->transfer_folder, catalogue) && ::unlink(file.path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace zd
