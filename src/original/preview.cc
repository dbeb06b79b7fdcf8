#include "original/preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "archive/assets_folder.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "original/original_texts.h"
#include "original/originals.h"
#include "original/preview_record.h"
#include "util/file_digest.h"
#include "util/file_identity.h"
#include "util/folder_below.h"
#include "util/folder_names.h"
#include "util/safe_file_name.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"

namespace zd::original {
namespace {

constexpr mode_t kPreviewFolderMode = 0700;

// One mutex per asset id while anyone holds or waits for it, so two callers never write the same ".partial", none
// answers a copy that another is rewriting, and no listing removes a folder while its copy is being handed out.
class AssetPreviewLock {
 public:
  explicit AssetPreviewLock(std::string_view asset_id) : asset_id_(asset_id) {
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

// The folder `name` of `parent` as a folder of the program's, made private and recorded as `entry` when missing.
// An existing one must be a folder the record names, unless `any_folder`: root/preview, which the program only adds
// its own recorded folders to.
Result<FileDescriptor> own_folder(int parent, const std::string& name, std::string_view entry, bool any_folder) {
  const bool made = ::mkdirat(parent, name.c_str(), kPreviewFolderMode) == 0;
  if (!made && errno != EEXIST) return fail(last_system_error_text());
  FileDescriptor folder = open_folder_below(parent, name);
  if (!folder.valid()) return fail(archive::folder_opening_error_text(errno));
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return fail(last_system_error_text());
  if (made) {
    if (auto recorded = record_preview_folder(entry, identity_of(info)); !recorded) {
      ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
      return fail(std::move(recorded.error()));
    }
  } else if (!any_folder && !is_recorded_preview_folder(entry, identity_of(info))) {
    return fail(std::string(archive::kArchiveFolderAlteredText));
  }
  return folder;
}

// The names an asset's preview folder may take in root/preview: its id, or, while something the program did not make
// holds that name (an Archive folder copied from another computer with its previews, a link, a mount), a name
// beside it, the id and ".2" up to ".9". What holds a name is left as it is.
constexpr int kPreviewFolderNames = 9;

std::string preview_folder_name(std::string_view asset_id, int number) {
  return number == 1 ? std::string(asset_id) : std::string(asset_id) + "." + std::to_string(number);
}

// The asset whose preview folder may have this name; none for any other name.
std::optional<std::string_view> asset_of_preview_folder(std::string_view name) {
  std::string_view asset_id = name;
  if (name.size() > 2 && name[name.size() - 2] == '.' && name.back() >= '2' &&
      name.back() <= static_cast<char>('0' + kPreviewFolderNames)) {
    asset_id.remove_suffix(2);
  }
  if (!is_safe_id(asset_id)) return std::nullopt;
  return asset_id;
}

// The asset's preview folder, its name and the folder opened: the one of its names the record names, else a new one
// at the first free name.
struct AssetFolder {
  std::string name;
  FileDescriptor folder;
};

Result<AssetFolder> asset_folder(int previews, std::string_view asset_id) {
  std::optional<std::string> free;
  for (int number = 1; number <= kPreviewFolderNames; ++number) {
    std::string name = preview_folder_name(asset_id, number);
    struct stat info {};
    if (::fstatat(previews, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && !free) free = std::move(name);
      continue;
    }
    if (S_ISDIR(info.st_mode) && is_recorded_preview_folder(name, identity_of(info))) {
      auto folder = own_folder(previews, name, name, false);
      if (!folder) return fail(folder.error());
      return AssetFolder{std::move(name), std::move(*folder)};
    }
  }
  if (!free) return fail(std::string(archive::kArchiveFolderAlteredText));
  auto folder = own_folder(previews, *free, *free, false);
  if (!folder) return fail(folder.error());
  return AssetFolder{std::move(*free), std::move(*folder)};
}

// Whether a regular file `name` of the folder, not a link, matches the asset.
bool copy_matches(int folder, const std::string& name, const archive::Asset& asset) {
  const FileDescriptor copy(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!copy.valid() || ::fstat(copy.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto digest = sha256_descriptor(copy.get());
  return digest && digest->sha256_hex == ascii_lower(asset.sha256) && digest->byte_count == asset.byte_size;
}

// The folder's time says when its copy was last handed out (remove_previews reads it).
std::filesystem::path handed_out(int folder, std::filesystem::path copy) {
  ::futimens(folder, nullptr);
  return copy;
}

// The asset's original where the catalogue's Archives keep its package now, read without the catalogue's assets (a
// missing or damaged index.json holds no Archive, as package_dir reads it).
Status original_reachable(const std::filesystem::path& root, const archive::Asset& asset) {
  const auto heads = archive::read_index_heads(root);
  const std::span<const archive::Archive> archives =
      heads ? std::span<const archive::Archive>(heads->archives) : std::span<const archive::Archive>();
  const auto package = archive::asset_package_dir(root, archives, asset);
  if (!package) return fail(package.error());
  struct stat info {};
  if (::lstat((*package / kProofFileName).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return fail(std::string(kOriginalNotInArchiveText));
  }
  return {};
}

bool handed_out_lately(const struct stat& folder) {
  const auto stamped = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(folder.st_mtim.tv_sec) +
                                                                      std::chrono::nanoseconds(folder.st_mtim.tv_nsec)));
  const auto age = std::chrono::system_clock::now() - stamped;
  return age >= decltype(age)::zero() && age < kHandedOutPreviewKept;
}

// Removes the preview folder `name` of the asset from the open preview folder when the record names it and `keep`
// does not hold it (judged under the asset's lock, so not while its copy is handed out); the record forgets it once
// it is gone.
template <class Keep>
void remove_recorded_folder(int previews, const std::string& name, std::string_view asset_id, Keep keep) {
  const AssetPreviewLock lock(asset_id);
  struct stat info {};
  if (::fstatat(previews, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) return;
  if (keep(info) || !is_recorded_preview_folder(name, identity_of(info))) return;
  if (remove_tree_at(previews, name)) forget_preview_folder(name);
}

// root/preview opened as the program's own; invalid (errno set) when missing or not a folder of the program's.
FileDescriptor open_previews(const std::filesystem::path& root) {
  const FileDescriptor root_folder = open_folders_below(root, {});
  if (!root_folder.valid()) return {};
  return open_folder_below(root_folder.get(), kPreviewFolderName);
}

// The page beside a copy as the record would name it: both reached by their paths, the page a regular file (not a
// link) and digested; none when there is no page.
Result<std::optional<PageRecord>> page_beside(const std::filesystem::path& copy, const std::filesystem::path& page) {
  struct stat page_info {};
  if (::lstat(page.c_str(), &page_info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return fail(last_system_error_text());
  }
  if (!S_ISREG(page_info.st_mode)) return fail(std::string(archive::kArchiveFolderAlteredText));
  struct stat copy_info {};
  if (::lstat(copy.c_str(), &copy_info) != 0) return fail(std::string(kOriginalNotInArchiveText));
  const FileDescriptor page_file(::open(page.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (!page_file.valid() || ::fstat(page_file.get(), &opened) != 0 || identity_of(opened) != identity_of(page_info)) {
    return fail(std::string(archive::kArchiveFolderAlteredText));
  }
  auto digest = sha256_descriptor(page_file.get());
  if (!digest) return fail(std::move(digest.error()));
  return PageRecord{identity_of(page_info), std::move(digest->sha256_hex), identity_of(copy_info)};
}

// The record's name of the preview folder that holds `copy`, one of the asset's.
Result<std::string> record_name_of(std::string_view asset_id, const std::filesystem::path& copy) {
  std::string name = copy.parent_path().filename().string();
  if (asset_of_preview_folder(name) != asset_id) return fail(std::string(archive::kArchiveFolderAlteredText));
  return name;
}

}  // namespace

Result<std::filesystem::path> ensure_original_preview(KeyStore& store, const std::filesystem::path& root,
                                                      const archive::Asset& asset,
                                                      const proof_format::KeyDerivation& derivation) {
  if (!is_safe_id(asset.id)) return fail(std::string(archive::kPackageNotInArchiveText));
  const AssetPreviewLock lock(asset.id);
  if (auto reachable = original_reachable(root, asset); !reachable) return fail(std::move(reachable.error()));

  const FileDescriptor root_folder = open_folders_below(root, {});
  if (!root_folder.valid()) return fail(last_system_error_text());
  const std::string previews_name(kPreviewFolderName);
  const auto previews = own_folder(root_folder.get(), previews_name, kPreviewFolderEntry, true);
  if (!previews) return fail(previews.error());
  const auto found = asset_folder(previews->get(), asset.id);
  if (!found) return fail(found.error());
  const int folder = found->folder.get();

  const std::string name = safe_file_name(asset.filename);
  const std::filesystem::path copy = root / kPreviewFolderName / found->name / name;
  if (copy_matches(folder, name, asset)) return handed_out(folder, copy);
  // Written through the opened folder, whatever takes its name meanwhile; a copy that does not match is replaced.
  const auto opened = extract_original(store, root, asset.id, path_in_open_folder(folder, name), derivation);
  if (!opened) return fail(opened.error());
  if (opened->media_sha256 != ascii_lower(asset.sha256)) {
    ::unlinkat(folder, name.c_str(), 0);
    return fail(std::string(kOriginalMismatchText));
  }
  return handed_out(folder, copy);
}

void remove_previews(const std::filesystem::path& root) {
  const FileDescriptor previews = open_previews(root);
  if (!previews.valid()) return;
  const auto names = names_in_folder(previews.get());
  if (!names) return;
  for (const std::string& name : *names) {
    if (const auto asset_id = asset_of_preview_folder(name)) {
      remove_recorded_folder(previews.get(), name, *asset_id, handed_out_lately);
    }
  }
  struct stat info {};
  if (::fstat(previews.get(), &info) != 0 || !is_recorded_preview_folder(kPreviewFolderEntry, identity_of(info))) return;
  const FileDescriptor root_folder = open_folders_below(root, {});
  // Only while empty, and only while it is still the folder judged.
  if (root_folder.valid() && remove_judged_entry(root_folder.get(), kPreviewFolderName, info)) {
    forget_preview_folder(kPreviewFolderEntry);
  }
}

void remove_asset_preview(const std::filesystem::path& root, std::string_view asset_id) {
  if (!is_safe_id(asset_id)) return;
  const FileDescriptor previews = open_previews(root);
  if (!previews.valid()) return;
  for (int number = 1; number <= kPreviewFolderNames; ++number) {
    remove_recorded_folder(previews.get(), preview_folder_name(asset_id, number), asset_id,
                           [](const struct stat&) { return false; });
  }
}

Result<bool> preview_page_is_current(std::string_view asset_id, const std::filesystem::path& copy,
                                     const std::filesystem::path& page) {
  const auto found = page_beside(copy, page);
  if (!found) return fail(found.error());
  if (!*found) return false;
  const auto name = record_name_of(asset_id, copy);
  if (!name) return fail(name.error());
  switch (recorded_preview_page(*name, **found)) {
    case RecordedPage::kForThisCopy:
      return true;
    case RecordedPage::kForAnotherCopy:
      return false;
    case RecordedPage::kNone:
      break;
  }
  return fail(std::string(archive::kArchiveFolderAlteredText));
}

Status record_current_preview_page(std::string_view asset_id, const std::filesystem::path& copy,
                                   const std::filesystem::path& page) {
  const auto found = page_beside(copy, page);
  if (!found) return fail(found.error());
  if (!*found) return fail(std::string(kOriginalNotInArchiveText));
  const auto name = record_name_of(asset_id, copy);
  if (!name) return fail(name.error());
  return record_preview_page(*name, **found);
}

}  // namespace zd::original
