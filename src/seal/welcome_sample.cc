#include "seal/welcome_sample.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "archive/index_file.h"
#include "seal/seal_format.h"
#include "seal/welcome_altered_jpg.h"
#include "seal/welcome_original_jpg.h"
#include "util/atomic_file.h"
#include "util/folder_below.h"

namespace zd::seal {
namespace {

// One welcome step at a time, so that two listings never seal two samples. Taken before, never while holding,
// INDEX_LOCK or ORIGINAL_LOCK: the seal takes those itself.
std::mutex WELCOME_LOCK;

// A sample file already there is used as it is, even one the user replaced; anything there but a regular file (a
// link, a folder) stops the step. A missing one is written into the samples folder opened as the program's own.
bool write_when_missing(int samples, std::string_view name, std::span<const std::uint8_t> bytes) {
  struct stat info {};
  if (::fstatat(samples, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return S_ISREG(info.st_mode);
  if (errno != ENOENT) return false;
  return write_atomic_in(samples, name, bytes, AtomicFlush::kNow).has_value();
}

}  // namespace

const archive::Archive* empty_welcome_archive(const archive::ArchiveIndex& index) {
  const auto welcome = std::ranges::find(index.archives, kWelcomeArchiveName, &archive::Archive::name);
  if (welcome == index.archives.end()) return nullptr;
  if (std::ranges::find(index.assets, welcome->id, &archive::Asset::archive_id) != index.assets.end()) return nullptr;
  return &*welcome;
}

void install_welcome_sample(const SealContext& context, const std::filesystem::path& root,
                            const archive::ArchiveIndex& listed) {
  if (!empty_welcome_archive(listed)) return;
  const std::lock_guard lock(WELCOME_LOCK);
  // Another listing may have sealed the sample while this one waited.
  const auto index = archive::snapshot_index(root);
  if (!index) return;
  const archive::Archive* welcome = empty_welcome_archive(*index);
  if (!welcome) return;

  // Never through a link or into a mount: a samples folder that is either is left, and the step does nothing.
  const FileDescriptor root_folder = open_folders_below(root, {});
  if (!root_folder.valid()) return;
  const FileDescriptor samples = open_or_make_folder_below(root_folder.get(), kSamplesFolderName, 0777);
  if (!samples.valid()) return;
  if (!write_when_missing(samples.get(), kWelcomeOriginalName, kWelcomeOriginalJpg)) return;
  if (!write_when_missing(samples.get(), kWelcomeAlteredName, kWelcomeAlteredJpg)) return;
  (void)seal_into_archive(context, root, root / kSamplesFolderName / kWelcomeOriginalName, welcome->id, {},
                          kWelcomeSampleOrigin);
}

}  // namespace zd::seal
