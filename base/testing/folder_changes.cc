/*
 * Interposes the C library's rename, mkdir, unlink and rmdir calls, with their *at forms, so that
 * each one first reports a FolderChange to the watcher set by watch_folder_changes. It then
 * forwards to the next definition found through dlsym(RTLD_NEXT). The watcher is kept in a
 * shared_ptr under a mutex and copied out before it runs, so replacing or clearing it during a
 * call does not destroy the one still running. A thread-local flag drops changes made from inside
 * a watcher. run_killed_at forks, installs a watcher in the child that raises SIGKILL once the
 * predicate accepts, and reads how the child ended.
 */
#include "base/testing/folder_changes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace zd::testing {
namespace {

// Guards only the swap and copy of current_watcher, not the watcher call, so one watcher may run
// on several threads at once.
std::mutex watcher_mutex;
std::shared_ptr<const FolderChangeWatcher> current_watcher;
// Per thread, so a watcher busy on one thread does not hide changes made by another.
thread_local bool telling = false;

void tell(std::string_view call, const char* path) {
  // Reentry guard: a folder call made by the watcher itself reaches here with telling set and is
  // passed straight on.
  if (telling) return;
  std::shared_ptr<const FolderChangeWatcher> watcher;
  {
    const std::lock_guard lock(watcher_mutex);
    watcher = current_watcher;
  }
  if (!watcher) return;
  // Set before the call, so any rename or mkdir the watcher makes returns early above.
  telling = true;
  (*watcher)(FolderChange{call, path == nullptr ? std::string_view() : std::string_view(path)});
  telling = false;
}

// The C library's own call of that name.
template <typename Call>
Call real(const char* name) {
  // RTLD_NEXT skips this object and finds the next definition in lookup order, so the wrappers
  // below do not call themselves.
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void watch_folder_changes(FolderChangeWatcher watcher) {
  // An empty std::function is stored as null, and tell then returns at once, leaving only the
  // forwarding.
  auto shared = watcher ? std::make_shared<const FolderChangeWatcher>(std::move(watcher)) : nullptr;
  const std::lock_guard lock(watcher_mutex);
  current_watcher = std::move(shared);
}

bool run_killed_at(const std::function<void()>& work, const std::function<bool(const FolderChange&)>& at) {
  const pid_t child = ::fork();
  // A failed fork reads as "not killed there".
  if (child < 0) return false;
  if (child == 0) {
    // Capturing by reference is enough: the child never leaves this block, since it ends in _exit.
    watch_folder_changes([&](const FolderChange& change) {
      if (at(change)) ::raise(SIGKILL);
    });
    // _exit skips atexit handlers and static destructors of the copied process, so they do not run
    // twice.
    work();
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  // True only for death by SIGKILL; a normal exit, another signal or a failed waitpid gives false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool run_killed_at_change(const std::function<void()>& work, int n) {
  // Changes may come from several threads at once.
  auto seen = std::make_shared<std::atomic<int>>(0);
  // The counter is atomic and shared with the copied lambda. For n = 3 it reads 1, 2, 3 and the
  // third change kills; for n <= 0 it never matches, so work ends and the result is false.
  return run_killed_at(work, [n, seen](const FolderChange&) { return ++*seen == n; });
}

}  // namespace zd::testing

using zd::testing::real;
using zd::testing::tell;

extern "C" {

int rename(const char* from, const char* to) noexcept {
  tell("rename", to);
  // Looked up once, on the first call; C++ makes this static initialisation thread-safe.
  static const auto call = real<int (*)(const char*, const char*)>("rename");
  return call(from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
  // Reports `to` as given, relative to to_folder when it is not absolute.
  tell("rename", to);
  static const auto call = real<int (*)(int, const char*, int, const char*)>("renameat");
  return call(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) noexcept {
  tell("rename", to);
  static const auto call = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return call(from_folder, from, to_folder, to, flags);
}

int mkdir(const char* path, mode_t mode) noexcept {
  tell("mkdir", path);
  static const auto call = real<int (*)(const char*, mode_t)>("mkdir");
  return call(path, mode);
}

int mkdirat(int folder, const char* path, mode_t mode) noexcept {
  tell("mkdir", path);
  static const auto call = real<int (*)(int, const char*, mode_t)>("mkdirat");
  return call(folder, path, mode);
}

int unlink(const char* path) noexcept {
  tell("unlink", path);
  static const auto call = real<int (*)(const char*)>("unlink");
  return call(path);
}

int unlinkat(int folder, const char* path, int flags) noexcept {
  // unlinkat with AT_REMOVEDIR removes a folder, so it is reported as rmdir.
  tell((flags & AT_REMOVEDIR) != 0 ? "rmdir" : "unlink", path);
  static const auto call = real<int (*)(int, const char*, int)>("unlinkat");
  return call(folder, path, flags);
}

int rmdir(const char* path) noexcept {
  tell("rmdir", path);
  static const auto call = real<int (*)(const char*)>("rmdir");
  return call(path);
}

}  // extern "C"
