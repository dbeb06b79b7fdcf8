/*
 * Writes a backup of a chosen catalogue part into a folder without touching the Archive.
 * write_backup snapshots the catalogue and chooses the part. It checks the asset ids, and checks
 * that the destination lies outside every Archive folder both before and after opening it. It then
 * settles cut-off backups and checks the earlier backup there before anything is written.
 * write_through_staging records a staging folder before making it. It fills the folder through
 * AssetWriter, with index.json first and the receipt last, then syncs and checks it and hands it
 * to move_in. A failure before move_in removes the staging folder and drops its record.
 */
#include "backup/backup_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "backup/backup_check.h"
#include "backup/backup_entry.h"
#include "backup/backup_folder.h"
#include "backup/backup_format.h"
#include "backup/backup_receipt.h"
#include "backup/backup_move_in.h"
#include "backup/earlier_backup.h"
#include "backup/outside_archive.h"
#include "backup/receipt_listing.h"
#include "util/folder_below.h"
#include "util/tree_removal.h"
#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "keys/original_key_file.h"
#include "package/package_envelope.h"
#include "util/file_digest.h"
#include "util/safe_id.h"
#include "util/timestamp.h"
#include "util/uuid.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// Views the text's bytes without copying; the span is only valid while `text` is.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The Archive root and every Archive's storage folder that can be reached, as the objects on disk they are.
std::vector<FileIdentity> archive_folder_ids(const fs::path& root, const archive::ArchiveIndex& catalogue) {
  // Folders that cannot be stat'ed are left out; identities from stat rather than paths let
  // another path to the same folder, such as a link, still match.
  std::vector<FileIdentity> ids;
  for (const fs::path& folder : archive::storage_root_paths(root, catalogue.archives)) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) ids.push_back(identity_of(info));
  }
  return ids;
}

// The nearest folder of `destination` or above it that exists, opened through any link.
FileDescriptor open_nearest_existing(const fs::path& destination) {
  std::error_code error;
  // An error here is ignored and the loop works with the path as given.
  fs::path path = fs::absolute(destination, error);
  for (;;) {
    // Climbs until a folder opens. For /x/new/deeper where only /x exists, it tries deeper, then
    // new, then returns /x; at the root it returns whatever the open gave, possibly invalid.
    FileDescriptor folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid() || !path.has_relative_path()) return folder;
    path = path.parent_path();
  }
}

// Any error counts as false, so a path that cannot be examined is treated as absent.
bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Each write appends the file's path and SHA-256 to the shared vector, which is the receipt's file
// list, so the order of calls is the order the receipt lists.
class AssetWriter {
 public:
  AssetWriter(KeyStore& store, BackupFolder& folder, std::vector<BackupFile>& files)
      : store_(store), folder_(folder), files_(files) {}

  Status write(const fs::path& package_folder, const std::string& id) {
    const std::string prefix = std::string(kAssetsFolderName) + "/" + id + "/";
    // The backup holds the package's zip bytes as open_package returns them, written fresh rather
    // than copied.
    auto zip = open_package(package_folder);
    if (!zip) return fail(std::move(zip.error()));
    if (auto written = write_bytes(prefix + std::string(kPackageFileName), *zip, 0666); !written) return written;

    if (is_file(package_folder / kOriginalFileName)) {
      if (auto copied = copy(prefix + std::string(kOriginalFileName), package_folder / kOriginalFileName); !copied) {
        return copied;
      }
      // An original whose key cannot be opened is kept without it.
      if (const auto unlock = open_original_key(store_, package_folder)) {
        // Mode 0600 keeps the unlock key text private, which the writer tests check.
        if (auto written = write_bytes(prefix + std::string(kUnlockFileName), bytes_of(*unlock), 0600); !written) {
          return written;
        }
      }
    }

    const fs::path media = package_folder / kMediaFolderName;
    // A package without a media folder is complete after its package and original.
    if (!is_folder(media)) return {};
    std::error_code error;
    fs::directory_iterator entries(media, error);
    if (error) return fail(system_error_text(error));
    // Errors from increment end the loop and are reported after it; a subfolder in media fails on
    // copy and so fails the whole backup.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      // Lossy conversion changes only the name inside the backup; the source is still read by its
      // own path.
      const std::string name = utf8_lossy(entries->path().filename().native());
      const std::string relative = prefix + std::string(kMediaFolderName) + "/" + name;
      if (auto copied = copy(relative, entries->path()); !copied) return copied;
    }
    if (error) return fail(system_error_text(error));
    return {};
  }

  // The backup's index.json, each stored thumbnail read back inline as it is written, so that they never sit in
  // memory together: ten thousand photos make well over a gigabyte of data URLs.
  Status write_index(const fs::path& root, const archive::ArchiveIndex& index,
                     std::span<const archive::Archive> archives) {
    // The digest is taken over the same pieces that are written, so index.json need not be read
    // back to hash it.
    Sha256 digest;
    const Status written = folder_.write_from(kIndexFileName, [&](int fd) {
      Status status;
      archive::serialize_outward_index_into(index, root, archives, [&](std::string_view piece) {
        digest.update(bytes_of(piece));
        // After a failed write, later pieces are still hashed but not written, and the first error
        // is what comes back.
        if (status) status = write_all(fd, bytes_of(piece));
      });
      return status;
    });
    if (!written) return written;
    files_.push_back({std::string(kIndexFileName), digest.finish_hex()});
    return {};
  }

  Status write_bytes(const std::string& relative, std::span<const std::uint8_t> bytes, mode_t mode) {
    if (auto written = folder_.write(relative, bytes, mode); !written) return written;
    files_.push_back({relative, sha256_hex(bytes)});
    return {};
  }

 private:
  Status copy(const std::string& relative, const fs::path& source) {
    if (auto copied = folder_.copy(relative, source); !copied) return copied;
    // The written copy is hashed, within that path's limit, so the receipt records what the backup
    // actually holds.
    auto digest = hash_backup_entry(folder_.path() / relative, backup_entry_limit(relative));
    if (!digest) return fail(std::move(digest.error()));
    files_.push_back({relative, std::move(*digest)});
    return {};
  }

  KeyStore& store_;
  BackupFolder& folder_;
  std::vector<BackupFile>& files_;
};

// Writes the backup's files into `folder`, the receipt last, puts them on the device and checks them; answers the
// receipt's listing.
Result<ReceiptListing> write_backup_files(KeyStore& store, const fs::path& root,
                                          const archive::ArchiveIndex& catalogue, const ChosenPart& part,
                                          BackupFolder& folder) {
  BackupReceipt receipt;
  receipt.collection_name = part.collection_name;
  AssetWriter writer(store, folder, receipt.files);
  // Written first, so index.json heads the receipt's list.
  if (auto written = writer.write_index(root, part.index, catalogue.archives); !written) return fail(written.error());
  archive::PackageFolders package_folders(root, catalogue.archives);
  for (const archive::Asset& asset : part.index.assets) {
    const auto package_folder = package_folders.of(asset);
    // An asset whose package folder cannot be found fails the whole backup.
    if (!package_folder) return fail(package_folder.error());
    if (auto written = writer.write(*package_folder, asset.id); !written) return fail(written.error());
  }

  // Stamped just before serializing, so the receipt's time follows all the files it lists.
  receipt.created_at = now_iso();
  if (auto written = folder.write(kReceiptFileName, bytes_of(serialize_receipt(receipt))); !written) {
    return fail(written.error());
  }
  // Everything reaches the device before check_backup reads it back against the receipt.
  if (auto synced = folder.sync(); !synced) return fail(synced.error());
  if (auto checked = check_backup(folder.path()); !checked) return fail(std::move(checked.error()));
  auto listing = read_receipt_listing(folder.descriptor());
  // An unreadable receipt and an absent one both give the missing-receipt text.
  if (!listing || !*listing) return fail(std::string(kMissingReceiptText));
  return std::move(**listing);
}

// Writes the new backup into a staging folder inside `destination`, named in the backup's record before it is made,
// and once checked moves it in. A failure to write it removes it, and the earlier backup stays as it was.
Status write_through_staging(KeyStore& store, const fs::path& root, const archive::ArchiveIndex& catalogue,
                             const ChosenPart& part, BackupFolder& destination, const BackupStepHook& step) {
  const std::string staging_name = std::string(kBackupStagingPrefix) + new_uuid_v4();
  const FolderToken token = new_folder_token();
  // The record naming the staging folder comes before the folder, so a kill between the two steps
  // never leaves a folder no record names. The token's digest goes in the record, and the token
  // itself goes into the folder below.
  auto running = RunningBackup::start(fs::absolute(destination.path()), lasting_identity_text(destination.descriptor()),
                                      staging_name, token.digest);
  if (!running) return fail(std::move(running.error()));
  step("recorded the staging folder");
  auto staging = destination.make_folder(staging_name, 0700);
  if (!staging) {
    running->drop();
    return fail(std::move(staging.error()));
  }
  // The staging tree is removed through open descriptors before the record is dropped, so the
  // record never names a folder that is gone while the folder is still there.
  const auto give_up = [&](std::string error) -> Status {
    remove_open_tree(destination.descriptor(), staging_name, staging->descriptor());
    running->drop();
    return fail(std::move(error));
  };
  if (!write_folder_token(staging->descriptor(), token)) return give_up(last_system_error_text());
  step("made the staging folder");
  auto receipt = write_backup_files(store, root, catalogue, part, *staging);
  if (!receipt) return give_up(std::move(receipt.error()));
  // From here, move_in decides how the earlier backup is replaced and what a failure leaves.
  return move_in(*running, destination.descriptor(), staging->descriptor(), *receipt, part.index, step);
}

// The chosen folder itself when it is a link: the backup is written into the folder it names, never through it.
Result<fs::path> followed(const fs::path& destination) {
  std::error_code error;
  // An error counts as no link, and the path is then used as is; canonical resolves every link
  // along the path.
  if (!fs::is_symlink(destination, error)) return destination;
  fs::path target = fs::canonical(destination, error);
  if (error) return fail(system_error_text(error));
  return target;
}

}  // namespace

Result<std::size_t> write_backup(KeyStore& store, const fs::path& root, const fs::path& destination,
                                 const BackupScope& scope, const BackupStepHook& step) {
  auto catalogue = archive::snapshot_index(root);
  if (!catalogue) return fail(std::move(catalogue.error()));
  auto part = choose_backup_part(*catalogue, scope);
  if (!part) return fail(std::move(part.error()));
  // Asset ids come from a file and become folder names in the backup.
  for (const archive::Asset& asset : part->index.assets) {
    // Ids become folder names under assets/, and an unsafe one is refused with the unknown-package
    // text.
    if (!is_safe_id(asset.id)) return fail(std::string(archive::kPackageNotInArchiveText));
  }
  const std::vector<FileIdentity> archive_folders = archive_folder_ids(root, *catalogue);
  const FileDescriptor nearest = open_nearest_existing(destination);
  if (!nearest.valid()) return fail(last_system_error_text());
  // Checked on the nearest existing folder before anything is made, so no folder is created inside
  // an Archive.
  if (auto outside = check_outside_archive(nearest.get(), archive_folders); !outside) return fail(outside.error());

  auto target = followed(destination);
  if (!target) return fail(std::move(target.error()));
  auto folder = BackupFolder::create(*target);
  if (!folder) return fail(std::move(folder.error()));
  // The folder opened is the one written to, whatever its path named when it was looked at first.
  if (auto outside = check_outside_archive(folder->descriptor(), archive_folders); !outside) {
    return fail(outside.error());
  }
  // Cut-off backups are settled first, so the earlier-backup check sees the folder as a finished
  // backup left it.
  settle_interrupted_backups(folder->descriptor(), step);
  if (auto earlier = check_earlier_backup(folder->descriptor()); !earlier) return fail(earlier.error());
  // Refused when the folder's earlier backup holds an Archive this part lacks.
  if (auto same = check_earlier_backup_archives(folder->descriptor(), part->index); !same) {
    return fail(same.error());
  }
  if (auto written = write_through_staging(store, root, *catalogue, *part, *folder, step); !written) {
    return fail(std::move(written.error()));
  }
  // Zero for an Archive with no assets.
  return part->index.assets.size();
}

}  // namespace zd::backup
