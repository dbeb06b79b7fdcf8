#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace zd::testing {

// While it lives, a process of this one's tree that loses its parent is handed to this process (a child subreaper):
// a test waits for the end of a process that a child of its started, and learns how it ended, as its parent does,
// never by looking at /proc again and again.
class AdoptedOrphans {
 public:
  AdoptedOrphans();
  ~AdoptedOrphans();
  AdoptedOrphans(const AdoptedOrphans&) = delete;
  AdoptedOrphans& operator=(const AdoptedOrphans&) = delete;

  // Waits for the end of `pid`, a process whose parent ended since this began; its wait status, or -1 when it is no
  // process of this one's.
  int wait_for(pid_t pid) const;
};

// Whether a wait status is that of a process killed by SIGKILL.
bool killed_outright(int status);

// A shell script that starts a child, which writes its process id to `pid_file` (whole: it is renamed there) and
// hangs, then hangs itself. Neither ever waits for a child, so that a child killed with its parent is reaped by none
// but the process it is handed to.
std::string hanging_with_a_child(const std::filesystem::path& pid_file);

}  // namespace zd::testing
