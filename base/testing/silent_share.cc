/*
 * Opens /dev/fuse and mounts a fuse file system on that descriptor, which is then never read, so
 * every request stays pending. cut_off closes the descriptor and detaches the mount, and the
 * destructor calls it.
 */
#include "base/testing/silent_share.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zd::testing {

std::unique_ptr<SilentShare> SilentShare::mount(const std::filesystem::path& folder, std::string* refusal) {
  const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (device < 0) {
    *refusal = std::string("no FUSE here: ") + std::strerror(errno);
    return nullptr;
  }
  // rootmode is the root's file type in octal (40000 is a directory); user_id and group_id make
  // root the mount's owner.
  const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=0,group_id=0";
  if (::mount("silent-share", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    *refusal = std::string("no FUSE mount here: ") + std::strerror(errno);
    ::close(device);
    return nullptr;
  }
  return std::unique_ptr<SilentShare>(new SilentShare(folder, device));
}

SilentShare::~SilentShare() { cut_off(); }

void SilentShare::cut_off() {
  // A second call, including the destructor's after cut_off, does nothing.
  if (device_ < 0) return;
  // The last descriptor of the connection closed aborts it.
  ::close(device_);
  device_ = -1;
  (void)::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace zd::testing
