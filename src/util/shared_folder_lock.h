#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd {

// How long a program waits for another to let go of a folder they share before it says the folder is busy.
inline constexpr std::chrono::milliseconds kSharedFolderWait{3000};

// A lock between programs (other users, or other computers on a network drive) on a folder they share: an open file
// description lock (F_OFD_SETLK) on a file of the program's in that folder, made open to every user so that another
// user's program can lock it too. It conflicts with every other holder, threads of this process included, and goes
// with the object or with the process.
class SharedFolderLock {
 public:
  SharedFolderLock(FileDescriptor file, int folder, std::string name)
      : file_(std::move(file)), folder_(folder), name_(std::move(name)) {}

  // Removes the lock file, for a folder the program leaves: a program that was waiting on it finds it gone once it
  // holds it, and locks the file at that name then.
  void remove_file();

 private:
  FileDescriptor file_;
  int folder_;
  std::string name_;
};

// The lock of the open `folder` through its file `lock_name`, made when missing; while another holds it, tried again
// until `wait` has passed, then `busy_text`. A link or anything else that is no regular file at that name answers
// the system's text.
Result<SharedFolderLock> lock_shared_folder(int folder, std::string_view lock_name, std::string_view busy_text,
                                            std::chrono::milliseconds wait = kSharedFolderWait);

}  // namespace zd
