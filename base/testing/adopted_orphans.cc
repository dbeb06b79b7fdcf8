/*
 * Makes the test process a child subreaper through prctl for the object's lifetime. It waits on
 * adopted processes with waitpid, retried while interrupted, and builds a shell command whose
 * backgrounded inner shell records its own pid.
 */
#include "base/testing/adopted_orphans.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>

namespace zd::testing {

AdoptedOrphans::AdoptedOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

AdoptedOrphans::~AdoptedOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

int AdoptedOrphans::wait_for(pid_t pid) const {
  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // Any other failure, such as a pid that is not a child, gives -1, which killed_outright() reads
  // as not killed.
  return waited == pid ? status : -1;
}

bool killed_outright(int status) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

std::string hanging_with_a_child(const std::filesystem::path& pid_file) {
  const std::string file = "\"" + pid_file.string() + "\"";
  // The outer command backgrounds the inner shell, which writes its own pid ($$) and then execs
  // sleep, so the recorded pid is the sleeping process's; the outer shell also execs sleep.
  return "/bin/sh -c 'echo $$ > " + file + ".new; mv " + file + ".new " + file + "; exec sleep 60' & exec sleep 60";
}

}  // namespace zd::testing
