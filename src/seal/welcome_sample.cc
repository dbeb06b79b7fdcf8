#include "seal/welcome_sample.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>

#include "archive/index_file.h"
#include "seal/seal_format.h"
#include "seal/welcome_altered_jpg.h"
#include "seal/welcome_original_jpg.h"
#include "util/atomic_file.h"

namespace zd::seal {
namespace {

// One welcome step at a time, so that two listings never seal two samples. Taken before, never while holding,
// INDEX_LOCK or ORIGINAL_LOCK: the seal takes those itself.
std::mutex WELCOME_LOCK;

// A sample file already there is used as it is, even one the user replaced.
bool write_when_missing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) return true;
  return write_atomic(path, bytes).has_value();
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

  const std::filesystem::path samples = root / kSamplesFolderName;
  std::error_code error;
  std::filesystem::create_directories(samples, error);
  if (error) return;
  if (!write_when_missing(samples / kWelcomeOriginalName, kWelcomeOriginalJpg)) return;
  if (!write_when_missing(samples / kWelcomeAlteredName, kWelcomeAlteredJpg)) return;
  (void)seal_into_archive(context, root, samples / kWelcomeOriginalName, welcome->id, {}, kWelcomeSampleOrigin);
}

}  // namespace zd::seal
