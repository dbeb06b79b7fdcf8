#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "archive/records.h"
#include "commands/testing/command_fixture.h"
#include "package/package_zip.h"

namespace zd::backup::testing {

// An Archive root of real packages made by the project's writers: inner zip, envelope under a new package key,
// and an encrypted original sealed with the program's key store, filed in the sample catalogue (which starts
// without assets) and saved to index.json.
class SealedArchive {
 public:
  explicit SealedArchive(zd::testing::CommandFixture& program);

  const std::filesystem::path& root() const { return root_; }
  archive::ArchiveIndex& catalogue() { return catalogue_; }

  // A package of `content` with its encrypted original, filed in the Archive `archive_id` as the newest asset.
  archive::Asset seal(const std::string& id, const std::string& content, const std::string& filename = "clip.mov",
                      const std::string& archive_id = "arc-summer");
  // An old package: a plain copy in media/<filename> and no encrypted original.
  archive::Asset seal_legacy(const std::string& id, const std::string& content,
                             const std::string& filename = "clip.mov", const std::string& archive_id = "arc-summer");

  std::filesystem::path package(const std::string& id) const;
  // Rewrites the records of a package under its own key.
  void edit_records(const std::string& id, const std::function<void(PackageRecords&)>& edit);
  PackageRecords records(const std::string& id) const;
  void save() const;

 private:
  archive::Asset file_package(const std::string& id, const std::string& content, const std::string& filename,
                              const std::string& archive_id);

  zd::testing::CommandFixture& program_;
  std::filesystem::path root_;
  archive::ArchiveIndex catalogue_;
  int sources_ = 0;
};

// Bytes that differ from position to position, so that a shifted or swapped piece shows.
std::string media_of(std::size_t size, unsigned seed = 7);

// Runs a backup of the whole catalogue under `root` into `destination` in a child process killed just before its
// `n`-th change to its folders (base/testing/folder_changes.h): true when it was killed there, false when the backup
// ended first. The child works with a copy of `store` as it is at the fork.
bool kill_backup_at_change(KeyStore& store, const std::filesystem::path& root, const std::filesystem::path& destination,
                           int n);

// Runs a backup of the whole catalogue in a child process that kills itself at the backup's `stop_at`-th step
// (counted from 1, as write_backup tells them): true when it was killed there, false when the backup ended first.
// The child works with a copy of `store` as it is at the fork.
bool kill_backup_at_step(KeyStore& store, const std::filesystem::path& root, const std::filesystem::path& destination,
                         int stop_at);

// Restores the backup folder in a child process as a computer that never saw it written would: a data folder, an
// Archive root (of the sample catalogue) and a key store of its own under `scratch`. Answers "restored <count>:"
// and each restored asset's id, title and the SHA-256 of its original, or the restore's error text.
std::string restore_elsewhere(const std::filesystem::path& folder, const std::filesystem::path& scratch);

// Deletes this computer's original-wrap key from the key store, as another computer would not have it.
void forget_original_wrap_key(KeyStore& store);

}  // namespace zd::backup::testing
