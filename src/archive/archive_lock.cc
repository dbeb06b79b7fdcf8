#include "archive/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "util/app_identity.h"

namespace zd::archive {
namespace {

struct HeldFolder {
  bool any = false;
  dev_t device = 0;
  ino_t inode = 0;
  FileDescriptor folder;  // its lock lives as long as this descriptor
};

std::mutex held_lock;
HeldFolder held;

bool is_held(const struct stat& info) { return held.any && held.device == info.st_dev && held.inode == info.st_ino; }

Status hold_locked(const std::filesystem::path& root) {
  struct stat info {};
  if (::stat(root.c_str(), &info) == 0 && is_held(info)) return {};
  FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0) return fail(last_system_error_text());
  if (is_held(info)) return {};
  int locked;
  do {
    locked = ::flock(folder.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK) return fail(archive_in_use_text(root));
  held = {true, info.st_dev, info.st_ino, std::move(folder)};
  return {};
}

}  // namespace

std::string archive_in_use_text(const std::filesystem::path& root) {
  return "The Archive folder " + root.native() + " is in use by another " + std::string(kProductName) +
         " that is running, so it was left untouched.";
}

Status hold_archive_folder(const std::filesystem::path& root) {
  const std::lock_guard lock(held_lock);
  return hold_locked(root);
}

Status follow_archive_folder(const std::filesystem::path& root) {
  const std::lock_guard lock(held_lock);
  if (!held.any) return {};
  return hold_locked(root);
}

}  // namespace zd::archive
