#include "phone_import/work_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "base/system_error.h"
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
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') return std::nullopt;
  return pid;
}

bool process_is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

Result<std::filesystem::path> make_work_folder() {
  const std::filesystem::path temp = system_temp_folder();
  if (auto made = create_private_folders(temp); !made) return fail(std::move(made.error()));
  std::filesystem::path folder =
      temp / (std::string(kWorkFolderPrefix) + std::to_string(::getpid()) + "-" + new_uuid_v4());
  if (::mkdir(folder.c_str(), 0700) != 0) return fail(last_system_error_text());
  return folder;
}

void remove_abandoned_work_folders() {
  std::error_code ec;
  for (std::filesystem::directory_iterator entry(system_temp_folder(), ec), end; !ec && entry != end;
       entry.increment(ec)) {
    const auto pid = owner_pid(entry->path().filename().native());
    if (!pid || *pid == ::getpid()) continue;
    struct stat status {};
    if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
      continue;
    }
    if (process_is_gone(*pid)) remove_work_folder(entry->path());
  }
}

void remove_work_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace zd
