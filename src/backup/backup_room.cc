#include "backup/backup_room.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "backup/backup_format.h"
#include "backup/backup_receipt.h"
#include "base/system_error.h"
#include "keys/gcm.h"
#include "package/package_format.h"
#include "util/timestamp.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// A file the backup writes: its path in the backup folder and its length.
struct Written {
  std::string path;
  std::uint64_t length = 0;
};

// The drive a backup goes to: the room left to an unprivileged writer, and the block each file takes a whole
// number of.
struct Drive {
  std::uint64_t free = 0;
  std::uint64_t block = 1;
};

std::uint64_t length_of(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t length = fs::file_size(file, error);
  return error ? 0 : length;
}

bool is_regular(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The drive of `destination`, or of the nearest folder above it.
Drive drive_of(const fs::path& destination) {
  std::error_code error;
  for (fs::path folder = fs::absolute(destination, error);; folder = folder.parent_path()) {
    struct statvfs drive {};
    if (::statvfs(folder.c_str(), &drive) == 0) {
      return {std::uint64_t{drive.f_bavail} * drive.f_frsize, std::max<std::uint64_t>(drive.f_frsize, 1)};
    }
    if (!folder.has_relative_path()) return {};
  }
}

// What the writer (backup_writer.cc) puts in assets/<id>/ for the package in `folder`: the inner zip, which is its
// envelope less the nonce, magic and tag; the original with its unlock key text; and each legacy plain copy. Answers
// the folders it makes there.
std::size_t add_package(const fs::path& folder, const std::string& id, std::vector<Written>& files) {
  const std::string prefix = std::string(kAssetsFolderName) + "/" + id + "/";
  const std::uint64_t envelope = length_of(folder / kPackageEnvelopeFileName);
  const std::uint64_t sealing = kEnvelopeHeaderBytes + kGcmTagBytes;
  files.push_back({prefix + std::string(kPackageFileName), envelope > sealing ? envelope - sealing : envelope});
  if (is_regular(folder / kOriginalFileName)) {
    files.push_back({prefix + std::string(kOriginalFileName), length_of(folder / kOriginalFileName)});
    files.push_back({prefix + std::string(kUnlockFileName), kUnlockEntryLimit});
  }
  std::error_code error;
  fs::directory_iterator media(folder / kMediaFolderName, error);
  if (error) return 1;
  for (; media != fs::directory_iterator(); media.increment(error)) {
    files.push_back({prefix + std::string(kMediaFolderName) + "/" + media->path().filename().string(),
                     length_of(media->path())});
  }
  return 2;
}

// index.json as the writer writes it: every stored thumbnail back inline.
std::uint64_t index_length(const fs::path& root, const archive::ArchiveIndex& index,
                           std::span<const archive::Archive> archives) {
  std::uint64_t length = 0;
  archive::serialize_outward_index_into(index, root, archives, [&](std::string_view piece) { length += piece.size(); });
  return length;
}

// receipt.json, which lists every other file with its digest.
std::uint64_t receipt_length(const std::vector<Written>& files, const std::optional<std::string>& collection_name) {
  BackupReceipt receipt{collection_name, now_iso(), {}};
  for (const Written& file : files) receipt.files.push_back({file.path, std::string(64, '0')});
  return serialize_receipt(receipt).size();
}

}  // namespace

std::uint64_t backup_room_needed(const fs::path& root, const fs::path& destination, const BackupScope& scope) {
  const auto catalogue = archive::snapshot_index(root);
  if (!catalogue) return 0;
  const auto part = choose_backup_part(*catalogue, scope);
  if (!part) return 0;
  std::vector<Written> files{{std::string(kIndexFileName), index_length(root, part->index, catalogue->archives)}};
  std::size_t folders = 2;  // the staging folder and assets/
  archive::PackageFolders packages(root, catalogue->archives);
  for (const archive::Asset& asset : part->index.assets) {
    if (const auto folder = packages.of(asset)) folders += add_package(*folder, asset.id, files);
  }
  files.push_back({std::string(kReceiptFileName), receipt_length(files, part->collection_name)});
  const std::uint64_t block = drive_of(destination).block;
  std::uint64_t room = folders * block;
  for (const Written& file : files) room += (file.length + block - 1) / block * block;
  return room;
}

std::string backup_failure_text(std::string error, const fs::path& root, const fs::path& destination,
                                const BackupScope& scope) {
  if (error != system_error_text(ENOSPC) && error != system_error_text(EDQUOT)) return error;
  return no_room_text(backup_room_needed(root, destination, scope), drive_of(destination).free);
}

}  // namespace zd::backup
