#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <vector>

#include "base/result.h"

namespace zd::backup {

// The package folders one restore or import builds. Each is made in a hidden staging folder on its own drive
// ("<assets folder>/.restore-<uuid>/<asset id>"), put in place only once all are built and never over a folder
// already there; unless the run is kept, everything it made goes again, and a later run clears what a killed
// one left.
class PackageStaging {
 public:
  PackageStaging() = default;
  PackageStaging(const PackageStaging&) = delete;
  PackageStaging& operator=(const PackageStaging&) = delete;
  ~PackageStaging();

  // A new folder for building the package that is to become `package_folder`.
  Result<std::filesystem::path> stage(const std::filesystem::path& package_folder);
  // Puts every staged package on the device: the files in them are written unflushed, and one flush per drive
  // takes the place of one per file. Called once all are built, before the first is placed.
  Status flush_staged() const;
  // Renames a built package into place; "This Archive already holds a package at ..." when something is there.
  Status place(const std::filesystem::path& staged, const std::filesystem::path& package_folder);
  // Flushes the assets folders, so the placed packages survive a power loss.
  Status sync_placed() const;
  void keep() { kept_ = true; }

 private:
  std::map<std::filesystem::path, std::filesystem::path> staging_;  // assets folder -> this run's staging there
  std::vector<std::filesystem::path> placed_;
  std::vector<std::filesystem::path> made_;  // assets folders this run made
  bool kept_ = false;
};

// Seals `zip` as a package in the staged `folder` under a new random package key: package.key, then package.qvn,
// both left for flush_staged.
Status write_new_package(const std::filesystem::path& folder, std::span<const std::uint8_t> zip);

}  // namespace zd::backup
