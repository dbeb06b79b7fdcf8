/*
 * Starts a helper program through posix_spawn and polls it until it ends or a deadline passes. The
 * child starts with its standard streams on /dev/null, descriptors from 3 up closed, an empty
 * signal mask, default signal handlers and a process group of its own. SpawnSetup owns the spawn
 * file actions and attributes for one spawn, and child_environment builds the environment array.
 * wait_child polls with waitid and WNOWAIT, so the ended child stays unreaped until
 * kill_group_and_reap has killed its group by the child's pid. run_child joins start_child and
 * wait_child, and every return from wait_child reaps the child.
 */
#include "process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <thread>
#include <vector>

#include "base/system_error.h"

// This is the process environment from POSIX, which child_environment copies for the child.
extern char** environ;

namespace zd {
namespace {

// At this interval, an ended child is noticed at most about 40 ms late, and the deadline is
// overshot by about as much.
constexpr auto kPollInterval = std::chrono::milliseconds(40);

// The spawn settings, released however the spawn ends.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or the errno value of the first step that failed.
  int prepare() {
    // Descriptors 0 to 2 are reopened on /dev/null in the child. addclosefrom_np then closes 3 and
    // up, so descriptors without close-on-exec do not reach the child either.
    if (int error = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)) return error;
    if (int error = ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0)) return error;
    if (int error = ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0)) return error;
    if (int error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return error;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The empty mask and default handlers for every signal stop blocked or ignored signals of ours
    // from carrying over into the child.
    if (int error = ::posix_spawnattr_setsigmask(&attributes_, &none)) return error;
    if (int error = ::posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
    // Process group 0 makes the child's group id its own pid, which kill(-child) in
    // kill_group_and_reap relies on.
    if (int error = ::posix_spawnattr_setpgroup(&attributes_, 0)) return error;
    const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    return ::posix_spawnattr_setflags(&attributes_, flags);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// Kills everything in the child's group, then reaps the child. The child is not reaped before this, so its
// process id still names the group.
int kill_group_and_reap(pid_t child) {
  ::kill(-child, SIGKILL);
  int status = 0;
  // waitpid is retried only while a signal interrupts it.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Our environment, with TMPDIR set to `temp_folder` when one is given. The added entry lives in `storage`.
std::vector<char*> child_environment(const std::filesystem::path& temp_folder, std::string& storage) {
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // An existing TMPDIR is dropped only when a replacement is given, so the child never sees two
    // TMPDIR entries.
    if (!temp_folder.empty() && std::string_view(*entry).starts_with("TMPDIR=")) continue;
    entries.push_back(*entry);
  }
  if (!temp_folder.empty()) {
    storage = "TMPDIR=" + temp_folder.string();
    // The added entry points into `storage`, so the caller's string must outlive the returned
    // vector until the spawn is done.
    entries.push_back(storage.data());
  }
  entries.push_back(nullptr);
  return entries;
}

}  // namespace

Result<pid_t> start_child(std::span<const std::string> argv, const std::filesystem::path& temp_folder) {
  if (argv.empty()) return fail("No program to run.");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawn takes non-const pointers. The caller's strings back them and must live until
  // posix_spawn returns.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
  if (int error = setup.prepare()) return fail(system_error_text(error));
  std::string temp_entry;
  std::vector<char*> environment = child_environment(temp_folder, temp_entry);
  pid_t child = 0;
  // argv[0] serves both as the program path and as argument zero. posix_spawn does not search
  // PATH, so a relative name is resolved against the working directory.
  if (int error = ::posix_spawn(&child, argv.front().c_str(), setup.actions(), setup.attributes(), args.data(),
                                environment.data()))
    return fail(system_error_text(error));
  return child;
}

Result<int> wait_child(pid_t child, const std::string& program, std::chrono::steady_clock::time_point deadline,
                       const WaitClock& clock) {
  for (;;) {
    // WNOWAIT leaves the ended child unreaped until its group is killed.
    siginfo_t info{};
    // With WNOHANG the call returns at once while the child runs, leaving si_pid at the 0 it was
    // zeroed to, so only an ended child matches.
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
      if (errno == EINTR) continue;
      const std::string reason = last_system_error_text();
      kill_group_and_reap(child);
      return fail(program + " could not be waited for: " + reason);
    }
    // Since WNOWAIT left the child unreaped, the status from kill_group_and_reap is the child's
    // own. The group kill also ends whatever the child left running.
    if (info.si_pid == child) return kill_group_and_reap(child);
    // The deadline is checked only after a poll has found the child still running, so a child that
    // ended in time is never reported as late.
    if (clock() >= deadline) {
      kill_group_and_reap(child);
      return fail(program + " did not finish in time.");
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

Result<int> run_child(std::span<const std::string> argv, std::chrono::steady_clock::time_point deadline,
                      const std::filesystem::path& temp_folder, const WaitClock& clock) {
  if (argv.empty()) return fail("No program to run.");
  const Result<pid_t> child = start_child(argv, temp_folder);
  if (!child) return fail(argv.front() + " could not be started: " + child.error());
  return wait_child(*child, argv.front(), deadline, clock);
}

}  // namespace zd
