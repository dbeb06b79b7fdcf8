#pragma once

#include <sys/types.h>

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

}  // namespace zd::testing
