#include "backup/package_staging.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "archive/assets_folder.h"
#include "archive/package_dirs.h"
#include "backup/backup_format.h"
#include "backup/restore_journal.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "keys/secure_random.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "util/direct_file.h"
#include "util/no_replace_rename.h"
#include "util/tree_removal.h"
#include "util/uuid.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingPrefix = ".restore-";
constexpr std::size_t kPackageKeyBytes = 32;

std::function<void(std::string_view step)>& steps_told() {
  static std::function<void(std::string_view step)> told;
  return told;
}

void tell(std::string_view step) {
  if (steps_told()) steps_told()(step);
}

}  // namespace

PackageStaging::~PackageStaging() {
  bool removed = true;
  if (!kept_) {
    for (const Placed& package : placed_) removed = remove_tree(package.folder, package.identity) && removed;
  }
  for (const auto& [assets_folder, staging] : staging_) {
    removed = remove_tree(staging.folder, staging.identity) && removed;
  }
  if (!kept_) {
    std::error_code ignored;
    for (const fs::path& folder : made_) fs::remove(folder, ignored);  // only while empty
  }
  // What could not be removed stays journalled for the next run.
  if (journal_ && removed) drop_restore_journal(*journal_);
}

Result<fs::path> PackageStaging::journal() {
  if (!journal_) {
    auto written = write_restore_journal(root_);
    if (!written) return fail(std::move(written.error()));
    journal_ = std::move(*written);
  }
  return *journal_;
}

Result<fs::path> PackageStaging::stage(const fs::path& package_folder, const std::string& archive_id) {
  const fs::path assets_folder = package_folder.parent_path();
  auto staging = staging_.find(assets_folder);
  if (staging == staging_.end()) {
    auto storage_folder = archive::storage_folder_of_package(root_, package_folder);
    if (!storage_folder) return fail(std::string(archive::kPackageNotInArchiveText));
    auto journalled = journal();
    if (!journalled) return fail(std::move(journalled.error()));
    std::error_code error;
    if (!fs::exists(assets_folder, error)) made_.push_back(assets_folder);
    fs::create_directories(assets_folder, error);
    if (error) return fail(system_error_text(error));
    const std::string name = std::string(kStagingPrefix) + new_uuid_v4();
    const fs::path folder = assets_folder / name;
    if (::mkdir(folder.c_str(), 0700) != 0) return fail(last_system_error_text());
    const auto identity = folder_identity(folder);
    if (!identity) return fail(last_system_error_text());
    if (auto recorded = record_staging_folder(*journalled, {*storage_folder, archive_id, name, *identity});
        !recorded) {
      (void)::rmdir(folder.c_str());
      return fail(std::move(recorded.error()));
    }
    staging = staging_.emplace(assets_folder, Placed{folder, *identity}).first;
  }
  const fs::path staged = staging->second.folder / package_folder.filename();
  if (::mkdir(staged.c_str(), 0700) != 0) return fail(last_system_error_text());
  tell("staged");
  return staged;
}

Status PackageStaging::flush_staged() const {
  for (const auto& [assets_folder, staging] : staging_) {
    if (auto flushed = sync_file_system(staging.folder); !flushed) return flushed;
  }
  return {};
}

Status PackageStaging::place(const fs::path& staged, const fs::path& package_folder) {
  const int failed = rename_no_replace(AT_FDCWD, staged.c_str(), AT_FDCWD, package_folder.c_str());
  if (failed == 0) return {};
  if (failed == EEXIST) return fail(already_holds_package_text(package_folder.native()));
  return fail(system_error_text(failed));
}

Status PackageStaging::place_all(std::span<const StagedPlacement> packages) {
  if (packages.empty()) return {};
  // A place already taken, another Archive's package in a storage folder they share included, stops the run
  // before anything is placed.
  for (const StagedPlacement& package : packages) {
    if (identity_at_path(package.placed)) return fail(already_holds_package_text(package.placed.native()));
  }
  auto journalled = journal();
  if (!journalled) return fail(std::move(journalled.error()));
  std::vector<Placed> placing;
  for (const StagedPlacement& package : packages) {
    const auto storage_folder = archive::storage_folder_of_package(root_, package.placed);
    const auto identity = folder_identity(package.staged);
    if (!storage_folder || package.placed.filename() != package.asset_id) {
      return fail(std::string(archive::kPackageNotInArchiveText));
    }
    if (!identity) return fail(last_system_error_text());
    if (auto recorded =
            record_placed_package(*journalled, {*storage_folder, package.archive_id, package.asset_id, *identity});
        !recorded) {
      return recorded;
    }
    placing.push_back({package.placed, *identity});
  }
  tell("journalled");
  for (std::size_t i = 0; i < packages.size(); ++i) {
    if (auto placed = place(packages[i].staged, packages[i].placed); !placed) return placed;
    placed_.push_back(placing[i]);
    tell("placed");
  }
  for (const auto& [assets_folder, staging] : staging_) {
    if (auto synced = sync_folder(assets_folder); !synced) return synced;
  }
  return {};
}

void PackageStaging::keep() {
  kept_ = true;
  tell("kept");
}

void tell_staging_steps_for_tests(std::function<void(std::string_view step)> told) { steps_told() = std::move(told); }

Status write_new_package(const fs::path& folder, std::span<const std::uint8_t> zip) {
  const auto key = secure_random_bytes(kPackageKeyBytes);
  if (!key) return fail("The package key could not be made.");
  if (auto written = write_staged_package_key(folder, *key); !written) return written;
  auto envelope = seal_envelope(*key, zip);
  if (!envelope) return fail(std::move(envelope.error()));
  return write_file_directly(folder / kPackageEnvelopeFileName, *envelope);
}

}  // namespace zd::backup
