#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zd::testing {

// A network share whose server never answers, mounted on a folder: a FUSE file system whose requests no one reads.
// Every call that reaches it (an open, a look-up) waits, as on a share whose server went silent, until the share is
// cut off; it fails then. Needs a mount namespace of the test's own (private_mounts.h) and the right to mount.
class SilentShare {
 public:
  // None when it cannot be mounted here, and `refusal` tells why.
  static std::unique_ptr<SilentShare> mount(const std::filesystem::path& folder, std::string* refusal);
  ~SilentShare();
  SilentShare(const SilentShare&) = delete;
  SilentShare& operator=(const SilentShare&) = delete;

  // Ends the connection: every call waiting on the share fails, and the share is unmounted.
  void cut_off();

 private:
  SilentShare(std::filesystem::path folder, int device) : folder_(std::move(folder)), device_(device) {}

  std::filesystem::path folder_;
  int device_;
};

}  // namespace zd::testing
