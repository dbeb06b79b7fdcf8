#include "browser_import/browser_import.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_reader.h"
#include "backup/package_staging.h"
#include "backup/receipt_reader.h"
#include "backup/restore.h"
#include "backup/restore_journal.h"
#include "backup/restored_package.h"
#include "base/ascii.h"
#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "browser_import/backup_zip_entries.h"
#include "browser_import/browser_zip_format.h"
#include "package/package_entries.h"
#include "util/file_digest.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using namespace browser_zip;

// The digest of each listed entry, by its path.
using VerifiedEntries = std::map<std::string, std::string, std::less<>>;

// The receipt's list checked against the entries: every path it names is there with the digest it gives. Each
// listed entry is inflated and hashed once however often it is listed, and only its digest is kept: the few
// entries used later are read again then, so that memory stays within one entry.
Result<VerifiedEntries> verified_entries(const BackupZip& zip) {
  if (!zip.contains(kReceiptEntry)) return fail(std::string(kNoReceiptText));
  const auto receipt_bytes = zip.read(kReceiptEntry);
  if (!receipt_bytes) return fail(receipt_bytes.error());
  const std::string_view receipt(reinterpret_cast<const char*>(receipt_bytes->data()), receipt_bytes->size());
  const auto shape = backup::read_receipt_shape(receipt);
  if (!shape) return fail(std::move(shape.error()));
  if (!shape->is_backup) return fail(std::string(kNotABackupText));
  if (!shape->lists_files) return fail(std::string(kNoReceiptText));
  VerifiedEntries verified;
  const auto checked =
      backup::for_each_listed_file(receipt, [&](const std::string& path, const std::string& digest) -> Status {
        if (path.empty()) return fail(std::string(kListedWithoutPathText));
        if (!zip.contains(path)) return fail(missing_text(path));
        auto entry = verified.find(path);
        if (entry == verified.end()) {
          auto sha256 = zip.digest(path);
          if (!sha256) return fail(std::move(sha256.error()));
          entry = verified.emplace(path, std::move(*sha256)).first;
        }
        if (entry->second != ascii_lower(digest)) return fail(integrity_text(path));
        return {};
      });
  if (!checked) return fail(std::move(checked.error()));
  return verified;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_browser_zip_file(const fs::path& path) {
  // Not blocking, so that a FIFO answers at once; links are followed, as the user chose this path.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return fail(last_system_error_text());
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return fail(last_system_error_text());
  if (!S_ISREG(status.st_mode)) return fail(std::string(kNotABackupText));
  if (static_cast<std::uint64_t>(status.st_size) > kMaxFileBytes) return fail(std::string(kTooLargeText));
  auto bytes = read_open_file_bytes(file.get(), kMaxFileBytes);
  // Only a file that grew past the bound while it was read fails with "File too large".
  if (!bytes && bytes.error() == system_error_text(EFBIG)) return fail(std::string(kTooLargeText));
  return bytes;
}

bool is_sample_package_id(std::string_view id) {
  const auto digits = [&](std::size_t at) {
    return std::all_of(id.begin() + at, id.begin() + at + 4, [](char c) { return c >= '0' && c <= '9'; });
  };
  return id.size() == 13 && id.starts_with("QVN-") && id[8] == '-' && digits(4) && digits(9);
}

Result<std::size_t> import_browser_zip(const fs::path& root, std::span<const std::uint8_t> zip) {
  const auto opened = BackupZip::open(zip);
  if (!opened) return fail(opened.error());
  const auto verified = verified_entries(*opened);
  if (!verified) return fail(verified.error());
  if (!verified->contains(kIndexEntry)) return fail(std::string(kNoIndexText));
  const auto index_bytes = opened->read(kIndexEntry);
  if (!index_bytes) return fail(index_bytes.error());
  auto backup = archive::parse_index({reinterpret_cast<const char*>(index_bytes->data()), index_bytes->size()});
  if (!backup) return fail(std::move(backup.error()));

  const std::lock_guard lock(archive::INDEX_LOCK);
  auto catalogue = archive::load_index(root);
  if (!catalogue) return fail(std::move(catalogue.error()));
  // Package folders may sit on a drive that ignores case, so ids that differ only in case are one package.
  std::set<std::string, std::less<>> present;
  for (const archive::Asset& asset : catalogue->assets) present.insert(ascii_lower(asset.id));

  backup::undo_interrupted_restores(root, *catalogue);
  backup::PackageStaging staging(root);
  struct Staged {
    archive::Asset asset;
    fs::path staged;
    fs::path placed;
  };
  std::vector<Staged> packages;
  for (archive::Asset asset : backup->assets) {
    if (!is_safe_id(asset.id) || is_sample_package_id(asset.id) || present.contains(ascii_lower(asset.id))) continue;
    const std::string entry = "assets/" + asset.id + "/package.qvn";
    if (!verified->contains(entry)) continue;
    const auto package = opened->read(entry);
    if (!package) return fail(package.error());
    const PackageZip package_zip(*package);
    const auto prepared = backup::prepare_restored_asset(asset, package_zip, kImportOrigin);
    // A package that cannot be read is left out, and so it is whether or not another comes in: importing a backup
    // again answers 0 once every package of it that can be read is there.
    if (!prepared) continue;
    auto records = backup::reset_package_anchor(package_zip);
    if (!records) continue;

    auto placed = archive::default_package_dir(root, asset.id);
    if (!placed) return fail(std::move(placed.error()));
    auto staged = staging.stage(*placed, asset.archive_id);
    if (!staged) return fail(std::move(staged.error()));
    std::error_code error;
    fs::create_directories(*staged / "media", error);
    if (error) return fail(system_error_text(error));
    if (auto written = backup::write_new_package(*staged, *records); !written) return fail(written.error());
    present.insert(ascii_lower(asset.id));
    packages.push_back({std::move(asset), std::move(*staged), std::move(*placed)});
  }
  if (auto flushed = staging.flush_staged(); !flushed) return fail(flushed.error());
  std::vector<backup::StagedPlacement> placements;
  for (const Staged& package : packages) {
    placements.push_back({package.asset.id, package.asset.archive_id, package.staged, package.placed});
  }
  if (auto placed = staging.place_all(placements); !placed) return fail(placed.error());

  std::set<std::string, std::less<>> collection_ids;
  std::vector<archive::Asset> imported;
  imported.reserve(packages.size());
  for (Staged& package : packages) {
    collection_ids.insert(package.asset.collection_id);
    imported.push_back(std::move(package.asset));
  }
  archive::insert_assets_front(catalogue->assets, std::move(imported));
  backup::merge_backup_catalogue(*catalogue, *backup, collection_ids);
  if (auto reached = staging.still_reached(); !reached) return fail(reached.error());
  if (auto saved = archive::save_index(root, *catalogue); !saved) return fail(saved.error());
  staging.keep();
  return packages.size();
}

}  // namespace zd
