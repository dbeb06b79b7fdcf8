#include "commands/testing/rename_pause.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string_view>

namespace zd::testing {
namespace {

struct Pause {
  std::string name;
  std::function<void()> wait;
};

std::mutex& pause_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<Pause>& armed() {
  static std::optional<Pause> pause;
  return pause;
}

void pause_if_armed(const char* new_path) {
  const std::string_view path(new_path);
  const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  std::optional<Pause> pause;
  {
    std::lock_guard lock(pause_mutex());
    if (!armed() || armed()->name != name) return;
    pause = std::move(armed());
    armed().reset();
  }
  pause->wait();
}

}  // namespace

void pause_before_rename_to(std::string name, std::function<void()> pause) {
  std::lock_guard lock(pause_mutex());
  armed() = Pause{std::move(name), std::move(pause)};
}

}  // namespace zd::testing

// The program's renames, taken before the C library's: the call goes on to the kernel once any pause is over.
extern "C" int renameat2(int old_folder, const char* old_path, int new_folder, const char* new_path,
                         unsigned int flags) {
  zd::testing::pause_if_armed(new_path);
  return static_cast<int>(::syscall(SYS_renameat2, old_folder, old_path, new_folder, new_path, flags));
}

extern "C" int renameat(int old_folder, const char* old_path, int new_folder, const char* new_path) {
  return renameat2(old_folder, old_path, new_folder, new_path, 0);
}

extern "C" int rename(const char* old_path, const char* new_path) {
  return renameat2(AT_FDCWD, old_path, AT_FDCWD, new_path, 0);
}
