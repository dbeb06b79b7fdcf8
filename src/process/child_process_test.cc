/*
 * Tests run_child with /bin/sh scripts. The cases cover the raw wait status, arguments passed
 * without a shell, TMPDIR and the inherited environment, the child's standard streams, descriptors
 * and process group, killing the group at the deadline or after the child exits, and failed
 * starts.
 */
#include "process/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "base/testing/adopted_orphans.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;

// A deadline no run here reaches, however busy the machine: these runs are not about the deadline.
std::chrono::steady_clock::time_point far_off() { return std::chrono::steady_clock::now() + 10min; }

Result<int> run_shell(const std::string& script) {
  const std::vector<std::string> argv{"/bin/sh", "-c", script};
  // The far deadline leaves the default steady clock in charge, and no case here waits on it.
  return run_child(argv, far_off());
}

TEST(RunChild, AnswersTheRawWaitStatus) {
  EXPECT_EQ(run_shell("exit 0"), 0);
  const auto exited = run_shell("exit 3");
  ASSERT_TRUE(exited);
  EXPECT_TRUE(WIFEXITED(*exited));
  EXPECT_EQ(WEXITSTATUS(*exited), 3);
  // $$ is the shell itself, so it dies by SIGTERM and the status reports that signal rather than
  // an exit code.
  const auto killed = run_shell("kill -TERM $$");
  ASSERT_TRUE(killed);
  EXPECT_TRUE(WIFSIGNALED(*killed));
  EXPECT_EQ(WTERMSIG(*killed), SIGTERM);
}

TEST(RunChild, PassesArgumentsWithoutAShell) {
  TempDir dir;
  const std::vector<std::string> argv{
      "/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", (dir / "args").string(), "-x", "two words", "$HOME;", "*"};
  ASSERT_EQ(run_child(argv, far_off()), 0);
  EXPECT_EQ(read_file(dir / "args"), "-x|two words|$HOME;|*|");
}

TEST(RunChild, GivesTheChildTheTemporaryFolderAndKeepsTheRestOfTheEnvironment) {
  TempDir dir;
  const std::string script = "printf '%s|%s' \"$TMPDIR\" \"$HOME\" > \"$0\"";
  const std::vector<std::string> argv{"/bin/sh", "-c", script, (dir / "env").string()};
  // dir/private need not exist; the child only reads the variable. HOME comes through unchanged
  // from our environment.
  ASSERT_EQ(run_child(argv, far_off(), dir / "private"), 0);
  const char* home = std::getenv("HOME");
  EXPECT_EQ(read_file(dir / "env"), (dir / "private").string() + "|" + (home != nullptr ? home : ""));
}

TEST(RunChild, StartsWithNullStdioNoInheritedFilesAndItsOwnGroup) {
  TempDir dir;
  // A descriptor of ours without close-on-exec must still not reach the child.
  const FileDescriptor opened(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  // dup2 gives the copy at descriptor 42 without close-on-exec, which is exactly the kind of
  // descriptor the spawn must still close.
  const FileDescriptor open_file(::dup2(opened.get(), 42));
  ASSERT_TRUE(open_file.valid());
  const auto out = dir / "seen";
  // Read through the shell's own /proc entry before anything of the script is redirected.
  const std::string script =
      "seen=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2) "
      "$(test -e /proc/$$/fd/42 && echo inherited || echo none) $$ $(cut -d' ' -f5 /proc/$$/stat)\"; "
      "echo \"$seen\" > '" +
      out.string() + "'";
  ASSERT_EQ(run_shell(script), 0);
  std::istringstream lines(read_file(out));
  std::string in, stdout_target, stderr_target, fd_42, pid, group;
  lines >> in >> stdout_target >> stderr_target >> fd_42 >> pid >> group;
  EXPECT_EQ(in, "/dev/null");
  EXPECT_EQ(stdout_target, "/dev/null");
  EXPECT_EQ(stderr_target, "/dev/null");
  EXPECT_EQ(fd_42, "none");
  EXPECT_EQ(group, pid);
  // The group equals the child's pid and differs from the test's own group.
  EXPECT_NE(group, std::to_string(::getpgrp()));
}

// The deadline, as the wait's clock tells it, comes once the child started one of its own: the whole group is killed
// then, its own child too.
TEST(RunChild, KillsTheWholeGroupAtTheDeadline) {
  TempDir dir;
  const testing::AdoptedOrphans orphans;
  const auto pid_file = dir / "pid";
  const auto start = std::chrono::steady_clock::now();
  // The clock reads `start` until the grandchild's pid file appears, then reads start + 1s, which
  // equals the deadline. The deadline therefore falls only once the grandchild exists.
  const auto clock = [&] { return start + (std::filesystem::exists(pid_file) ? 1s : 0s); };
  const std::vector<std::string> argv{"/bin/sh", "-c", testing::hanging_with_a_child(pid_file)};
  const auto result = run_child(argv, start + 1s, {}, clock);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "/bin/sh did not finish in time.");
  // The grandchild read from the pid file must have been killed by a signal, not have exited on
  // its own.
  EXPECT_TRUE(testing::killed_outright(orphans.wait_for(std::stoi(read_file(pid_file)))));
}

TEST(RunChild, EndsWhatTheChildLeftRunning) {
  TempDir dir;
  const testing::AdoptedOrphans orphans;
  const auto pid_file = dir / "pid";
  // The shell exits 0 and leaves sleep behind. The status is still 0, and the sleep dies with the
  // group.
  ASSERT_EQ(run_shell("sleep 60 & echo $! > '" + pid_file.string() + "'; exit 0"), 0);
  EXPECT_TRUE(testing::killed_outright(orphans.wait_for(std::stoi(read_file(pid_file)))));
}

TEST(RunChild, ReportsAProgramThatCannotStart) {
  TempDir dir;
  const std::vector<std::string> missing{(dir / "missing").string()};
  // The error joins argv[0], "could not be started: " and the system's text for the failed spawn.
  EXPECT_EQ(run_child(missing, far_off()).error(),
            (dir / "missing").string() + " could not be started: No such file or directory (os error 2)");
  // An empty argv is refused before anything is spawned.
  EXPECT_EQ(run_child({}, far_off()).error(), "No program to run.");
}

}  // namespace
}  // namespace zd
