#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/assets_folder.h"
#include "base/file_descriptor.h"
#include "base/result.h"
#include "util/file_identity.h"

namespace zd::backup {

// A built package and the place it is to take, in the storage of `archive_id`.
struct StagedPlacement {
  std::string asset_id;
  std::string archive_id;
  std::filesystem::path staged;
  std::filesystem::path placed;
};

// The package folders one restore or import builds. Each is made in a hidden staging folder on its own drive
// ("<assets folder>/.restore-<uuid>/<asset id>"), put in place only once all are built, and only when every place is
// free. Each assets folder is opened once (archive::AssetsFolder) and everything is made, written and renamed
// through it, so that a drive pulled meanwhile never gets the packages on the computer's own disk. Each staging folder and each package is journalled with its device and inode before it is written or
// placed (restore_journal.h); unless the run is kept, everything it made goes again, and a later run clears what a
// killed one left (undo_interrupted_restores). Nothing else in an assets folder is ever touched.
class PackageStaging {
 public:
  explicit PackageStaging(std::filesystem::path root) : root_(std::move(root)) {}
  PackageStaging(const PackageStaging&) = delete;
  PackageStaging& operator=(const PackageStaging&) = delete;
  ~PackageStaging();

  // A new folder for building the package that is to become `package_folder`, in the storage of `archive_id`; its
  // path reaches it through the opened staging folder.
  Result<std::filesystem::path> stage(const std::filesystem::path& package_folder, const std::string& archive_id);
  // Puts every staged package on the device: the files in them are written unflushed, and one flush per drive
  // takes the place of one per file. Called once all are built, before the first is placed.
  Status flush_staged() const;
  // "... already holds a package ..." before anything moves when something is in a package's place; else journals
  // the packages, renames each into place and flushes the assets folders, so the placed packages survive a power
  // loss.
  Status place_all(std::span<const StagedPlacement> packages);
  // Whether every assets folder it placed packages in is still where its path leads, checked before the catalogue
  // names them: the drive's text otherwise.
  Status still_reached() const;
  // Once the catalogue holds the placed packages.
  void keep();

 private:
  // This run's staging folder in one assets folder.
  struct Staging {
    archive::AssetsFolder assets;
    bool assets_made;  // by this run
    std::string name;
    FileIdentity identity;
    FileDescriptor folder;
  };
  struct Placed {
    const Staging* staging;
    std::string name;
    FileIdentity identity;
  };

  Result<std::filesystem::path> journal();
  Result<Staging*> staging_for(const std::filesystem::path& package_folder, const std::string& archive_id);

  std::filesystem::path root_;
  std::optional<std::filesystem::path> journal_;
  std::map<std::string, std::unique_ptr<Staging>> staging_;  // by storage folder
  std::vector<Placed> placed_;
  bool kept_ = false;
};

// Tells `told` of each step of every run as it is done: "staged" (a package's folder made), "journalled" (the
// packages named before any is placed), "placed" (one put in place) and "kept"; for tests that cut a run off there.
void tell_staging_steps_for_tests(std::function<void(std::string_view step)> told);

// Seals `zip` as a package in the staged `folder` under a new random package key: package.key, then package.qvn,
// both left for flush_staged.
Status write_new_package(const std::filesystem::path& folder, std::span<const std::uint8_t> zip);

}  // namespace zd::backup
