/*
 * Makes a run's private work folders in the system temporary folder, named with the process id and
 * a fresh UUID. It also sweeps away such folders whose owning process has ended. The id in the
 * name ties a folder to its run. remove_abandoned_work_folders parses that id back and probes
 * whether the process still exists.
 */
#include "phone_import/work_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "util/private_folder.h"
#include "util/temp_folder.h"
#include "util/uuid.h"

namespace zd {
namespace {

constexpr std::string_view kWorkFolderPrefix = "qvn-phone-";

// The process id in a work folder's name, "qvn-phone-{pid}-{uuid}".
std::optional<pid_t> owner_pid(std::string_view name) {
  if (!name.starts_with(kWorkFolderPrefix)) return std::nullopt;
  name.remove_prefix(kWorkFolderPrefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // from_chars stops at the first non-digit, which must be '-': "qvn-phone-123-x" gives 123, while
  // "qvn-phone-123" or "qvn-phone--1-x" (parsed as -1) give none.
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') return std::nullopt;
  return pid;
}

// Signal 0 only probes; ESRCH means no such process, while EPERM (a live process of another user)
// counts as still running.
bool process_is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

Result<PrivateTempFolder> make_work_folder() {
  return PrivateTempFolder::create_named(std::string(kWorkFolderPrefix) + std::to_string(::getpid()) + "-" +
                                         new_uuid_v4());
}

void remove_abandoned_work_folders() {
  std::error_code ec;
  for (std::filesystem::directory_iterator entry(system_temp_folder(), ec), end; !ec && entry != end;
       entry.increment(ec)) {
    const auto pid = owner_pid(entry->path().filename().native());
    // This run's own folders are skipped even though they match the name.
    if (!pid || *pid == ::getpid()) continue;
    struct stat status {};
    // lstat keeps a link named like a work folder from being followed; only directories owned by
    // this user are considered.
    if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
      continue;
    }
    std::error_code ignored;
    if (process_is_gone(*pid)) std::filesystem::remove_all(entry->path(), ignored);
  }
}

}  // namespace zd
