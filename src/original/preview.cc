#include "original/preview.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "base/system_error.h"
#include "original/original_texts.h"
#include "original/originals.h"
#include "original/remove_quietly.h"
#include "util/file_digest.h"
#include "util/safe_file_name.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"

namespace zd::original {
namespace {

constexpr mode_t kPreviewFolderMode = 0700;

// One mutex per asset id while anyone holds or waits for it, so two callers never write the same ".partial" and
// none answers a copy that another is rewriting.
class AssetPreviewLock {
 public:
  explicit AssetPreviewLock(const std::string& asset_id) : asset_id_(asset_id) {
    {
      std::lock_guard table_lock(table_mutex());
      auto& entry = table()[asset_id_];
      if (!entry) entry = std::make_shared<std::mutex>();
      mutex_ = entry;
    }
    mutex_->lock();
  }

  ~AssetPreviewLock() {
    mutex_->unlock();
    std::lock_guard table_lock(table_mutex());
    mutex_.reset();
    const auto found = table().find(asset_id_);
    if (found != table().end() && found->second.use_count() == 1) table().erase(found);
  }

  AssetPreviewLock(const AssetPreviewLock&) = delete;
  AssetPreviewLock& operator=(const AssetPreviewLock&) = delete;

 private:
  static std::mutex& table_mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::map<std::string, std::shared_ptr<std::mutex>>& table() {
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    return locks;
  }

  std::string asset_id_;
  std::shared_ptr<std::mutex> mutex_;
};

Status make_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), kPreviewFolderMode) != 0 && errno != EEXIST) return fail(system_error_text(errno));
  return {};
}

bool matches(const std::filesystem::path& copy, const archive::Asset& asset) {
  const auto digest = sha256_file(copy);
  return digest && digest->sha256_hex == asset.sha256 && digest->byte_count == asset.byte_size;
}

// The folder's time says when its copy was last handed out (archive::remove_previews reads it).
std::filesystem::path handed_out(const std::filesystem::path& folder, std::filesystem::path copy) {
  std::error_code ignored;
  std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now(), ignored);
  return copy;
}

}  // namespace

Result<std::filesystem::path> ensure_original_preview(KeyStore& store, const std::filesystem::path& root,
                                                      const archive::Asset& asset,
                                                      const proof_format::KeyDerivation& derivation) {
  if (!is_safe_id(asset.id)) return fail(std::string(archive::kPackageNotInArchiveText));
  // A copy left from before never stands in for a package that cannot be reached: with its drive away, the item
  // does not open.
  if (const auto proof = original_proof_path(root, asset.id); !proof) return fail(proof.error());
  const auto folder = root / kPreviewFolderName / asset.id;
  const auto copy = folder / safe_file_name(asset.filename);

  const AssetPreviewLock lock(asset.id);
  std::error_code error;
  if (std::filesystem::is_regular_file(copy, error)) {
    if (matches(copy, asset)) return handed_out(folder, copy);
    remove_quietly(copy);
  }
  if (auto made = make_private_folder(folder.parent_path()); !made) return fail(made.error());
  if (auto made = make_private_folder(folder); !made) return fail(made.error());
  const auto opened = extract_original(store, root, asset.id, copy, derivation);
  if (!opened) return fail(opened.error());
  if (opened->media_sha256 != ascii_lower(asset.sha256)) {
    remove_quietly(copy);
    return fail(std::string(kOriginalMismatchText));
  }
  return handed_out(folder, copy);
}

void remove_original_preview(const std::filesystem::path& root, std::string_view asset_id) {
  if (!is_safe_id(asset_id)) return;
  const AssetPreviewLock lock{std::string(asset_id)};
  (void)remove_tree(root / kPreviewFolderName / asset_id);
}

}  // namespace zd::original
