#pragma once

#include <chrono>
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

// Starts a backup of the whole catalogue under `root` into `destination` in a child process of its own and kills it
// after `after`: a cut at whatever point the backup had reached.
void kill_backup_after(const std::filesystem::path& root, const std::filesystem::path& destination,
                       std::chrono::milliseconds after);

// Deletes this computer's original-wrap key from the key store, as another computer would not have it.
void forget_original_wrap_key(KeyStore& store);

}  // namespace zd::backup::testing
