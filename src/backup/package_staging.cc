#include "backup/package_staging.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "backup/backup_format.h"
#include "backup/restore_journal.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "keys/secure_random.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "util/direct_file.h"
#include "util/uuid.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingPrefix = ".restore-";
constexpr std::size_t kPackageKeyBytes = 32;

void remove_all_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Staging folders that a run killed part-way left behind in an assets folder.
void remove_left_staging(const fs::path& assets_folder) {
  std::error_code error;
  for (fs::directory_iterator entry(assets_folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().native().starts_with(kStagingPrefix)) remove_all_quietly(entry->path());
  }
}

}  // namespace

PackageStaging::~PackageStaging() {
  if (!kept_) {
    for (const fs::path& folder : placed_) remove_all_quietly(folder);
    if (journal_) drop_restore_journal(*journal_);
  }
  for (const auto& [assets_folder, staging] : staging_) remove_all_quietly(staging);
  if (!kept_) {
    std::error_code ignored;
    for (const fs::path& folder : made_) fs::remove(folder, ignored);  // only while empty
  }
}

Result<fs::path> PackageStaging::stage(const fs::path& package_folder) {
  const fs::path assets_folder = package_folder.parent_path();
  auto staging = staging_.find(assets_folder);
  if (staging == staging_.end()) {
    std::error_code error;
    if (!fs::exists(assets_folder, error)) made_.push_back(assets_folder);
    remove_left_staging(assets_folder);
    staging = staging_.emplace(assets_folder, assets_folder / (std::string(kStagingPrefix) + new_uuid_v4())).first;
  }
  const fs::path staged = staging->second / package_folder.filename();
  std::error_code error;
  fs::create_directories(staged, error);
  if (error) return fail(system_error_text(error));
  return staged;
}

Status PackageStaging::flush_staged() const {
  for (const auto& [assets_folder, staging] : staging_) {
    if (auto flushed = sync_file_system(staging); !flushed) return flushed;
  }
  return {};
}

Status PackageStaging::place(const fs::path& staged, const fs::path& package_folder) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, package_folder.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return fail(already_holds_package_text(package_folder.native()));
    if (errno != EINVAL) return fail(last_system_error_text());
    // A file system without the no-replace rename: look first.
    std::error_code error;
    if (fs::exists(fs::symlink_status(package_folder, error))) {
      return fail(already_holds_package_text(package_folder.native()));
    }
    if (::rename(staged.c_str(), package_folder.c_str()) != 0) return fail(last_system_error_text());
  }
  placed_.push_back(package_folder);
  return {};
}

Status PackageStaging::place_all(std::span<const StagedPlacement> packages) {
  if (packages.empty()) return {};
  std::vector<std::pair<std::string, fs::path>> journalled;
  for (const StagedPlacement& package : packages) journalled.emplace_back(package.asset_id, package.placed);
  auto journal = write_restore_journal(root_, journalled);
  if (!journal) return fail(std::move(journal.error()));
  journal_ = std::move(*journal);
  for (const StagedPlacement& package : packages) {
    if (auto placed = place(package.staged, package.placed); !placed) return placed;
  }
  for (const auto& [assets_folder, staging] : staging_) {
    if (auto synced = sync_folder(assets_folder); !synced) return synced;
  }
  return {};
}

void PackageStaging::keep() {
  kept_ = true;
  if (journal_) drop_restore_journal(*journal_);
}

Status write_new_package(const fs::path& folder, std::span<const std::uint8_t> zip) {
  const auto key = secure_random_bytes(kPackageKeyBytes);
  if (!key) return fail("The package key could not be made.");
  if (auto written = write_staged_package_key(folder, *key); !written) return written;
  auto envelope = seal_envelope(*key, zip);
  if (!envelope) return fail(std::move(envelope.error()));
  return write_file_directly(folder / kPackageEnvelopeFileName, *envelope);
}

}  // namespace zd::backup
