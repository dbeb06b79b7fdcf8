/*
 * Keeps each asset's thumbnail JPEG as a file named by its id in a thumbnails folder under the
 * archive root, and answers ids, bytes, versions and addresses for them. An operation that takes
 * an asset id first turns it into a file name, then opens the store folder by descriptor without
 * following a link in its place, and acts only relative to that descriptor. Writes and removals
 * stamp the folder before and after, so store_knowledge can keep its cached listing, and failures
 * drop that cache. Reads return bytes only when their hash prefix matches the asked version.
 */
#include "thumbnail_store/thumbnail_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_stamp.h"
#include "base/system_error.h"
#include "thumbnail_store/store_knowledge.h"
#include "util/atomic_file.h"
#include "util/file_digest.h"
#include "util/folder_names.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd {
namespace {

constexpr std::string_view kStoredThumbnailExtension = ".jpg";

// "<asset id>.jpg"; an id that fails is_safe_id is refused.
Result<std::string> stored_thumbnail_name(std::string_view asset_id) {
  // A refused id answers the same text as an absent thumbnail.
  if (!is_safe_id(asset_id)) return fail(std::string(kThumbnailNotStoredText));
  return std::string(asset_id).append(kStoredThumbnailExtension);
}

// Whether opening the store makes its folder when it is missing.
enum class StoreOpening : std::uint8_t { kExisting, kMadeWhenMissing };

// The store's folder, or the errno of the failed opening.
struct OpenedStore {
  FileDescriptor folder;
  // 0 on success; otherwise the errno, with folder left invalid.
  int error = 0;
};

// <archive root>/thumbnails opened only as a real folder of the root: a link in its place leads to a folder the
// program never made, so it is not followed, and every write and removal acts inside the opened folder.
OpenedStore open_thumbnail_folder(const std::filesystem::path& archive_root, StoreOpening opening) {
  // The root itself is opened following links; only the store's own name is guarded against a
  // link.
  const FileDescriptor root(::open(archive_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return {{}, errno};
  const std::string name(kThumbnailFolderName);
  const auto open_store = [&] {
    // O_NOFOLLOW with O_DIRECTORY makes a link in the store's place fail to open rather than be
    // followed.
    return FileDescriptor(::openat(root.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  };
  FileDescriptor store = open_store();
  // Only a store that does not exist is made; any other failure, such as a link in its place, is
  // answered as is.
  if (!store.valid() && errno == ENOENT && opening == StoreOpening::kMadeWhenMissing) {
    // EEXIST is tolerated when another caller made the folder first, and the open is then retried;
    // mode 0777 is reduced by the umask.
    if (::mkdirat(root.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return {{}, errno};
    store = open_store();
  }
  if (!store.valid()) return {{}, errno};
  return {std::move(store)};
}

}  // namespace

Result<std::filesystem::path> stored_thumbnail_path(const std::filesystem::path& archive_root,
                                                    std::string_view asset_id) {
  auto name = stored_thumbnail_name(asset_id);
  if (!name) return fail(std::move(name.error()));
  return archive_root / kThumbnailFolderName / *name;
}

Result<StoredThumbnailIds> stored_thumbnail_ids(const std::filesystem::path& archive_root) {
  const OpenedStore store = open_thumbnail_folder(archive_root, StoreOpening::kExisting);
  // ENOENT from either the root or the store means nothing stored yet: an empty set, not a
  // failure.
  if (store.error == ENOENT) return StoredThumbnailIds{};
  if (store.error != 0) return fail(system_error_text(store.error));
  // Read before the listing, so that a change while it runs reads as a change next time.
  const std::optional<FileStamp> folder = file_stamp(store.folder.get());
  if (folder) {
    // Cached ids serve only when store_knowledge still holds a listing for this root with this
    // very stamp.
    if (auto known = known_stored_ids(archive_root, *folder)) return StoredThumbnailIds(std::move(known));
  }
  IdSet ids;
  auto listed = for_each_name_in_folder(store.folder.get(), [&](std::string_view name) {
    // Only names ending .jpg count, with the extension cut: "a.jpg" gives "a", while
    // ".d.jpg.<uuid>.tmp" and "notes.txt" give none.
    if (name.ends_with(kStoredThumbnailExtension)) ids.add(name.substr(0, name.size() - kStoredThumbnailExtension.size()));
  });
  if (!listed) return fail(std::move(listed.error()));
  ids.finish();
  // The stamp taken before listing is passed even when absent, and store_knowledge decides whether
  // the result is kept.
  return StoredThumbnailIds(learn_stored_ids(archive_root, folder, std::move(ids)));
}

bool stored_thumbnail_missing(const std::filesystem::path& archive_root, std::string_view asset_id) {
  const auto name = stored_thumbnail_name(asset_id);
  // A refused id is reported as not missing, so no thumbnail is put for it.
  if (!name) return false;
  const OpenedStore store = open_thumbnail_folder(archive_root, StoreOpening::kExisting);
  // No store at all counts as missing; any other opening failure counts as present.
  if (store.error != 0) return store.error == ENOENT;
  struct stat info {};
  // A link or any other entry under the name counts as present; only ENOENT counts as missing.
  return ::fstatat(store.folder.get(), name->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Keeps the first 16 of the 64 hex digits of the digest.
std::string thumbnail_version(std::span<const std::uint8_t> jpeg) { return sha256_hex(jpeg).substr(0, 16); }

Result<std::string> write_stored_thumbnail(const std::filesystem::path& archive_root, std::string_view asset_id,
                                           std::span<const std::uint8_t> jpeg, ThumbnailFlush flush) {
  auto name = stored_thumbnail_name(asset_id);
  if (!name) return fail(std::move(name.error()));
  const OpenedStore store = open_thumbnail_folder(archive_root, StoreOpening::kMadeWhenMissing);
  if (store.error != 0) return fail(system_error_text(store.error));
  const AtomicFlush when = flush == ThumbnailFlush::kNow ? AtomicFlush::kNow : AtomicFlush::kByCaller;
  // The stamp before the write lets learn_own_change keep the cache only when nothing else changed
  // the folder meanwhile.
  const std::optional<FileStamp> before = file_stamp(store.folder.get());
  if (auto written = write_atomic_in(store.folder.get(), *name, jpeg, when); !written) {
    // After a failed write the cached ids are dropped, so the next stored_thumbnail_ids lists the
    // folder again.
    forget_stored_ids(archive_root);
    return fail(written.error());
  }
  learn_own_change(archive_root, before, file_stamp(store.folder.get()), asset_id, true);
  return thumbnail_version(jpeg);
}

Result<std::vector<std::uint8_t>> read_stored_thumbnail(const std::filesystem::path& archive_root,
                                                        std::string_view asset_id, std::string_view version) {
  auto name = stored_thumbnail_name(asset_id);
  if (!name) return fail(std::move(name.error()));
  const OpenedStore store = open_thumbnail_folder(archive_root, StoreOpening::kExisting);
  if (store.error != 0) return fail(system_error_text(store.error));
  // The program only ever renames files into the store, so a link there is none of its own.
  const FileDescriptor file(::openat(store.folder.get(), name->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    const int error = errno;
    // Gone from outside: the next listing puts it back.
    if (error == ENOENT) learn_missing(archive_root, asset_id);
    return fail(system_error_text(error));
  }
  auto jpeg = read_open_file_bytes(file.get(), kStoredThumbnailMaxBytes);
  // The bytes' own hash must equal the asked version: after a replacement whose catalogue was not
  // saved, the old version no longer matches, and an empty version never does.
  if (jpeg && thumbnail_version(*jpeg) != version) return fail(std::string(kThumbnailNotStoredText));
  return jpeg;
}

Status remove_stored_thumbnail(const std::filesystem::path& archive_root, std::string_view asset_id) {
  auto name = stored_thumbnail_name(asset_id);
  if (!name) return fail(std::move(name.error()));
  const OpenedStore store = open_thumbnail_folder(archive_root, StoreOpening::kExisting);
  if (store.error == ENOENT) return {};
  if (store.error != 0) return fail(system_error_text(store.error));
  const std::optional<FileStamp> before = file_stamp(store.folder.get());
  // A file already gone is success, so removing twice works.
  if (::unlinkat(store.folder.get(), name->c_str(), 0) != 0 && errno != ENOENT) {
    // The error text is taken before forget_stored_ids, which could change errno.
    std::string failure = last_system_error_text();
    forget_stored_ids(archive_root);
    return fail(std::move(failure));
  }
  learn_own_change(archive_root, before, file_stamp(store.folder.get()), asset_id, false);
  return {};
}

Status flush_stored_thumbnails(const std::filesystem::path& archive_root) {
  const OpenedStore store = open_thumbnail_folder(archive_root, StoreOpening::kExisting);
  if (store.error != 0) return fail(system_error_text(store.error));
  // syncfs flushes the whole file system holding the store, covering the kByCaller writes made to
  // it.
  if (::syncfs(store.folder.get()) != 0) return fail(last_system_error_text());
  return {};
}

void remove_interrupted_thumbnail_writes(const std::filesystem::path& archive_root) {
  const OpenedStore store = open_thumbnail_folder(archive_root, StoreOpening::kExisting);
  if (store.error != 0) return;
  // Only temporaries whose target ends .jpg go: ".b.jpg.<uuid>.tmp" is removed,
  // ".notes.txt.<uuid>.tmp" stays.
  remove_interrupted_atomic_writes_in(store.folder.get(),
                                     [](std::string_view name) { return name.ends_with(kStoredThumbnailExtension); });
  // Removals change the listing, so the cached ids are dropped.
  forget_stored_ids(archive_root);
}

std::string thumbnail_address(std::string_view asset_id, std::string_view version) {
  std::string address;
  // 3 is the length of "?v="; the address is the prefix, id, "?v=" and version, with no escaping.
  address.reserve(kThumbnailAddressPrefix.size() + asset_id.size() + 3 + version.size());
  address.append(kThumbnailAddressPrefix).append(asset_id).append("?v=").append(version);
  return address;
}

}  // namespace zd
