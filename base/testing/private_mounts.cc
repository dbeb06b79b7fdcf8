/*
 * Unshares the mount namespace and makes every mount below / private, recursively, so later mounts
 * do not propagate back; on failure, the errno text of the failed step.
 */
#include "base/testing/private_mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace zd::testing {

std::string enter_private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("no mount namespace of its own here: ") + std::strerror(errno);
  }
  return {};
}

}  // namespace zd::testing
