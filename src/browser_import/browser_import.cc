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
#include "backup/restore.h"
#include "backup/restore_journal.h"
#include "backup/restored_package.h"
#include "base/ascii.h"
#include "base/file_descriptor.h"
#include "base/json_parse.h"
#include "base/system_error.h"
#include "browser_import/backup_zip_entries.h"
#include "browser_import/browser_zip_format.h"
#include "json/json_reader.h"
#include "util/file_digest.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using namespace browser_zip;

std::string text_member(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A listed entry that passed its check.
struct VerifiedEntry {
  std::string sha256;
  std::vector<std::uint8_t> content;
};
using VerifiedEntries = std::map<std::string, VerifiedEntry, std::less<>>;

// The receipt's list checked against the entries: every path it names is there with the digest it gives. Only
// listed entries are inflated, each once however often it is listed.
Result<VerifiedEntries> verified_entries(const BackupZip& zip) {
  if (!zip.contains(kReceiptEntry)) return fail(std::string(kNoReceiptText));
  const auto receipt_bytes = zip.read(kReceiptEntry);
  if (!receipt_bytes) return fail(receipt_bytes.error());
  const auto receipt = parse_json(*receipt_bytes, json::kMaxNesting);
  if (!receipt) return fail(std::string(kNoReceiptText));
  if (!receipt->is_object() || !receipt->contains("kind") || (*receipt)["kind"] != kBackupKind) {
    return fail(std::string(kNotABackupText));
  }
  const auto files = receipt->find("files");
  if (files == receipt->end() || !files->is_array()) return fail(std::string(kNoReceiptText));
  VerifiedEntries verified;
  for (const nlohmann::json& file : *files) {
    const std::string path = file.is_object() ? text_member(file, "path") : std::string();
    const std::string digest = file.is_object() ? text_member(file, "sha256") : std::string();
    if (!zip.contains(path)) return fail(missing_text(path));
    auto entry = verified.find(path);
    if (entry == verified.end()) {
      auto content = zip.read(path);
      if (!content) return fail(std::move(content.error()));
      std::string sha256 = sha256_hex(*content);
      entry = verified.emplace(path, VerifiedEntry{std::move(sha256), std::move(*content)}).first;
    }
    if (entry->second.sha256 != ascii_lower(digest)) return fail(integrity_text(path));
  }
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
  const auto index_entry = verified->find(kIndexEntry);
  if (index_entry == verified->end()) return fail(std::string(kNoIndexText));
  const auto& index_bytes = index_entry->second.content;
  auto backup = archive::parse_index({reinterpret_cast<const char*>(index_bytes.data()), index_bytes.size()});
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
    const auto entry = verified->find("assets/" + asset.id + "/package.qvn");
    if (entry == verified->end()) continue;
    const auto& package = entry->second.content;
    if (!backup::prepare_restored_asset(asset, package, kImportOrigin)) continue;
    auto records = backup::reset_package_anchor(package);
    if (!records) continue;

    auto placed = archive::default_package_dir(root, asset.id);
    if (!placed) return fail(std::move(placed.error()));
    auto staged = staging.stage(*placed);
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
  for (const Staged& package : packages) placements.push_back({package.asset.id, package.staged, package.placed});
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
  if (auto saved = archive::save_index(root, *catalogue); !saved) return fail(saved.error());
  staging.keep();
  return packages.size();
}

}  // namespace zd
