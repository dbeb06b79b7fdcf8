#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace zd {

// The system's temporary folder: $TMPDIR when it holds an absolute path, else /tmp. Linux has no per-user
// temporary folder, so every folder made in it must be private by its own mode.
std::filesystem::path system_temp_folder();

// A new folder of its own in the system's temporary folder, "<prefix>" and six random characters, mode 0700 (made
// by mkdtemp, never an existing folder; a missing temporary folder is made 0700 first), removed with all it holds when this goes. For decrypted copies that must
// not outlive the call that made them.
class PrivateTempFolder {
 public:
  static Result<PrivateTempFolder> create(std::string_view prefix);
  // The same under a name the caller made unique, e.g. with a UUID.
  static Result<PrivateTempFolder> create_named(std::string_view name);

  PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateTempFolder& operator=(PrivateTempFolder&&) = delete;
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  ~PrivateTempFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateTempFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
};

}  // namespace zd
