#include "archive/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "util/app_identity.h"
#include "util/file_identity.h"

namespace zd::archive {
namespace {

// A held folder: its lock lives as long as the descriptor, and so as long as the hold is current or a command uses
// it.
struct Hold {
  FileIdentity identity;
  FileDescriptor folder;
};

std::mutex held_lock;
std::shared_ptr<const Hold> held;
std::vector<std::weak_ptr<const Hold>> still_used;  // holds moved on from while commands used them

Status hold_locked(const std::filesystem::path& root) {
  struct stat info {};
  if (::stat(root.c_str(), &info) == 0 && held && held->identity == identity_of(info)) return {};
  FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0) return fail(last_system_error_text());
  const FileIdentity identity = identity_of(info);
  if (held && held->identity == identity) return {};
  std::erase_if(still_used, [](const std::weak_ptr<const Hold>& hold) { return hold.expired(); });
  // Back to a folder a command still uses: its lock is this process's already.
  for (const std::weak_ptr<const Hold>& used : still_used) {
    if (auto hold = used.lock(); hold && hold->identity == identity) {
      if (held) still_used.push_back(held);
      held = std::move(hold);
      return {};
    }
  }
  int locked;
  do {
    locked = ::flock(folder.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK) return fail(archive_in_use_text(root));
  if (held) still_used.push_back(held);
  held = std::make_shared<const Hold>(Hold{identity, std::move(folder)});
  return {};
}

}  // namespace

std::string archive_in_use_text(const std::filesystem::path& root) {
  return "The Archive folder " + root.native() + " is in use by another " + std::string(kProductName) +
         " that is running, so it was left untouched.";
}

ArchiveFolderHold::ArchiveFolderHold(ArchiveFolderHold&& other) noexcept : owns_(std::exchange(other.owns_, false)) {}

ArchiveFolderHold::~ArchiveFolderHold() {
  if (!owns_) return;
  const std::lock_guard lock(held_lock);
  // A command may still use it: held again meanwhile, it is this process's lock already.
  if (held) still_used.push_back(held);
  held.reset();
}

Result<ArchiveFolderHold> hold_archive_folder(const std::filesystem::path& root) {
  const std::lock_guard lock(held_lock);
  if (auto held_now = hold_locked(root); !held_now) return fail(std::move(held_now.error()));
  return ArchiveFolderHold();
}

Status follow_archive_folder(const std::filesystem::path& root) {
  const std::lock_guard lock(held_lock);
  if (!held) return {};
  return hold_locked(root);
}

ArchiveFolderUse::ArchiveFolderUse() {
  const std::lock_guard lock(held_lock);
  hold_ = held;
}

}  // namespace zd::archive
