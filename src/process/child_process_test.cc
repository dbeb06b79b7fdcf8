#include "process/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/file_descriptor.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;

Result<int> run_shell(const std::string& script, std::chrono::steady_clock::duration limit = 5s) {
  const std::vector<std::string> argv{"/bin/sh", "-c", script};
  return run_child(argv, std::chrono::steady_clock::now() + limit);
}

// True once the process is gone or only a zombie waiting for its new parent.
bool process_is_dead(const std::string& pid_text) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ifstream stat("/proc/" + pid_text + "/stat");
    std::string pid, name, state;
    if (!(stat >> pid >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(RunChild, AnswersTheRawWaitStatus) {
  EXPECT_EQ(run_shell("exit 0"), 0);
  const auto exited = run_shell("exit 3");
  ASSERT_TRUE(exited);
  EXPECT_TRUE(WIFEXITED(*exited));
  EXPECT_EQ(WEXITSTATUS(*exited), 3);
  const auto killed = run_shell("kill -TERM $$");
  ASSERT_TRUE(killed);
  EXPECT_TRUE(WIFSIGNALED(*killed));
  EXPECT_EQ(WTERMSIG(*killed), SIGTERM);
}

TEST(RunChild, PassesArgumentsWithoutAShell) {
  TempDir dir;
  const std::vector<std::string> argv{
      "/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", (dir / "args").string(), "-x", "two words", "$HOME;", "*"};
  ASSERT_EQ(run_child(argv, std::chrono::steady_clock::now() + 5s), 0);
  EXPECT_EQ(read_file(dir / "args"), "-x|two words|$HOME;|*|");
}

TEST(RunChild, GivesTheChildTheTemporaryFolderAndKeepsTheRestOfTheEnvironment) {
  TempDir dir;
  const std::string script = "printf '%s|%s' \"$TMPDIR\" \"$HOME\" > \"$0\"";
  const std::vector<std::string> argv{"/bin/sh", "-c", script, (dir / "env").string()};
  ASSERT_EQ(run_child(argv, std::chrono::steady_clock::now() + 5s, dir / "private"), 0);
  const char* home = std::getenv("HOME");
  EXPECT_EQ(read_file(dir / "env"), (dir / "private").string() + "|" + (home != nullptr ? home : ""));
}

TEST(RunChild, StartsWithNullStdioNoInheritedFilesAndItsOwnGroup) {
  TempDir dir;
  // A descriptor of ours without close-on-exec must still not reach the child.
  const FileDescriptor opened(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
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
  EXPECT_NE(group, std::to_string(::getpgrp()));
}

TEST(RunChild, KillsTheWholeGroupAtTheDeadline) {
  TempDir dir;
  const auto pid_file = dir / "pid";
  const auto started = std::chrono::steady_clock::now();
  const auto result = run_shell("sleep 60 & echo $! > '" + pid_file.string() + "'; sleep 60", 1s);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "/bin/sh did not finish in time.");
  EXPECT_GE(took, 1s);
  // Far below the children's 60 s, however busy the machine.
  EXPECT_LT(took, 30s);
  EXPECT_TRUE(process_is_dead(trimmed(read_file(pid_file))));
}

TEST(RunChild, EndsWhatTheChildLeftRunning) {
  TempDir dir;
  const auto pid_file = dir / "pid";
  ASSERT_EQ(run_shell("sleep 60 & echo $! > '" + pid_file.string() + "'; exit 0"), 0);
  EXPECT_TRUE(process_is_dead(trimmed(read_file(pid_file))));
}

TEST(RunChild, ReportsAProgramThatCannotStart) {
  TempDir dir;
  const std::vector<std::string> missing{(dir / "missing").string()};
  EXPECT_EQ(run_child(missing, std::chrono::steady_clock::now() + 1s).error(),
            (dir / "missing").string() + " could not be started: No such file or directory (os error 2)");
  EXPECT_EQ(run_child({}, std::chrono::steady_clock::now() + 1s).error(), "No program to run.");
}

}  // namespace
}  // namespace zd
