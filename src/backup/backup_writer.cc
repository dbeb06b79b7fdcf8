#include "backup/backup_writer.h"

#include <system_error>

#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "backup/backup_check.h"
#include "backup/backup_entry.h"
#include "backup/backup_folder.h"
#include "backup/backup_format.h"
#include "backup/backup_receipt.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "keys/original_key_file.h"
#include "package/package_envelope.h"
#include "util/canonical_path.h"
#include "util/file_digest.h"
#include "util/safe_id.h"
#include "util/timestamp.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The folder as it is or will be once made: its nearest existing ancestor with every link resolved.
std::optional<fs::path> resolved(const fs::path& folder) {
  std::error_code error;
  auto path = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) return std::nullopt;
  return path;
}

// A backup written into the Archive root or an Archive's storage folder would replace index.json and package
// envelopes with the backup's own files.
Status check_outside_archive(const fs::path& root, const archive::ArchiveIndex& catalogue,
                             const fs::path& destination) {
  const auto target = resolved(destination);
  if (!target) return {};
  std::vector<fs::path> archive_folders{root};
  for (const archive::Archive& record : catalogue.archives) {
    archive_folders.push_back(archive::storage_root_path(root, &record));
  }
  for (const fs::path& folder : archive_folders) {
    const auto inside = resolved(folder);
    if (inside && path_is_within(*target, *inside)) return fail(std::string(kDestinationInArchiveText));
  }
  return {};
}

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

class AssetWriter {
 public:
  AssetWriter(KeyStore& store, BackupFolder& folder, std::vector<BackupFile>& files)
      : store_(store), folder_(folder), files_(files) {}

  Status write(const fs::path& package_folder, const std::string& id) {
    const std::string prefix = std::string(kAssetsFolderName) + "/" + id + "/";
    auto zip = open_package(package_folder);
    if (!zip) return fail(std::move(zip.error()));
    if (auto written = write_bytes(prefix + std::string(kPackageFileName), *zip, 0666); !written) return written;

    if (is_file(package_folder / kOriginalFileName)) {
      if (auto copied = copy(prefix + std::string(kOriginalFileName), package_folder / kOriginalFileName); !copied) {
        return copied;
      }
      // An original whose key cannot be opened is kept without it.
      if (const auto unlock = open_original_key(store_, package_folder)) {
        if (auto written = write_bytes(prefix + std::string(kUnlockFileName), bytes_of(*unlock), 0600); !written) {
          return written;
        }
      }
    }

    const fs::path media = package_folder / kMediaFolderName;
    if (!is_folder(media)) return {};
    std::error_code error;
    fs::directory_iterator entries(media, error);
    if (error) return fail(system_error_text(error));
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      const std::string name = utf8_lossy(entries->path().filename().native());
      const std::string relative = prefix + std::string(kMediaFolderName) + "/" + name;
      if (auto copied = copy(relative, entries->path()); !copied) return copied;
    }
    if (error) return fail(system_error_text(error));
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
    auto digest = hash_backup_entry(folder_.path() / relative, backup_entry_limit(relative));
    if (!digest) return fail(std::move(digest.error()));
    files_.push_back({relative, std::move(*digest)});
    return {};
  }

  KeyStore& store_;
  BackupFolder& folder_;
  std::vector<BackupFile>& files_;
};

}  // namespace

Result<std::size_t> write_backup(KeyStore& store, const fs::path& root, const fs::path& destination,
                                 const BackupScope& scope) {
  auto catalogue = archive::snapshot_index(root);
  if (!catalogue) return fail(std::move(catalogue.error()));
  auto part = choose_backup_part(*catalogue, scope);
  if (!part) return fail(std::move(part.error()));
  // Asset ids come from a file and become folder names in the backup.
  for (const archive::Asset& asset : part->index.assets) {
    if (!is_safe_id(asset.id)) return fail(std::string(archive::kPackageNotInArchiveText));
  }
  if (auto outside = check_outside_archive(root, *catalogue, destination); !outside) return fail(outside.error());

  auto folder = BackupFolder::create(destination);
  if (!folder) return fail(std::move(folder.error()));
  BackupReceipt receipt;
  receipt.collection_name = part->collection_name;
  AssetWriter writer(store, *folder, receipt.files);
  if (auto written =
          writer.write_bytes(std::string(kIndexFileName), bytes_of(archive::serialize_index(part->index)), 0666);
      !written) {
    return fail(std::move(written.error()));
  }
  for (const archive::Asset& asset : part->index.assets) {
    const auto package_folder = archive::asset_package_dir(root, catalogue->archives, asset);
    if (!package_folder) return fail(package_folder.error());
    if (auto written = writer.write(*package_folder, asset.id); !written) return fail(std::move(written.error()));
  }

  receipt.created_at = now_iso();
  const std::string receipt_text = serialize_receipt(receipt);
  if (auto written = folder->write(kReceiptFileName, bytes_of(receipt_text)); !written) {
    return fail(std::move(written.error()));
  }
  if (auto synced = folder->sync(); !synced) return fail(std::move(synced.error()));
  if (auto checked = check_backup(destination); !checked) return fail(std::move(checked.error()));
  return part->index.assets.size();
}

}  // namespace zd::backup
