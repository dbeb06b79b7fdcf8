/*
 * Stands in for another program that uses the same Archive folder, by forking children. An
 * OtherProgram's child holds the folder, reports whether it could over one pipe, then blocks on a
 * second pipe until the destructor closes its write end, so the hold lasts as long as the object.
 * free_for_others has a child try a non-blocking exclusive flock on the folder.
 */
#include "archive/testing/other_program.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/archive_lock.h"

namespace zd::archive::testing {

OtherProgram::OtherProgram(const std::filesystem::path& folder) {
  int told[2];
  int go[2];
  if (::pipe(told) != 0 || ::pipe(go) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::close(told[0]);
    ::close(go[1]);
    const auto hold = hold_archive_folder(folder);
    const char held = hold ? 'y' : 'n';
    // If the report cannot be written, the child exits with 2; the parent then reads no 'y', so
    // held_ stays false.
    if (::write(told[1], &held, 1) != 1) ::_exit(2);
    char ignored;
    (void)::read(go[0], &ignored, 1);
    ::_exit(0);
  }
  ::close(told[1]);
  ::close(go[0]);
  go_ = go[1];
  char answer = 0;
  held_ = ::read(told[0], &answer, 1) == 1 && answer == 'y';
  ::close(told[0]);
}

OtherProgram::~OtherProgram() {
  ::close(go_);
  int status = 0;
  ::waitpid(child_, &status, 0);
}

bool free_for_others(const std::filesystem::path& folder) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zd::archive::testing
