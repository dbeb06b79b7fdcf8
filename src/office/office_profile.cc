#include "office/office_profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include "base/system_error.h"
#include "util/app_identity.h"
#include "util/atomic_file.h"
#include "util/file_url.h"
#include "util/private_folder.h"
#include "util/uuid.h"
#include "util/xdg_folders.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

// The suite runs a graphics self-test at every start of a version newer than the last one its settings record,
// and a headless run never records one: every conversion paid for it, 20 s on a busy machine. The record is set
// past any release.
constexpr std::string_view kSettings =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>9999.9</value></prop></item>
</oor:items>
)";

constexpr auto kBusyPoll = std::chrono::milliseconds(20);

// Built beside its place and renamed into it, so that a folder at that name is always complete; when two
// makers race, the first one's folder stays.
Status make_profile(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(folder, error))) return {};
  if (Status parent = create_private_folders(folder.parent_path()); !parent) return parent;
  const fs::path staging = folder.parent_path() / ("." + folder.filename().string() + "." + new_uuid_v4() + ".new");
  if (::mkdir(staging.c_str(), 0700) != 0) return fail(last_system_error_text());
  Status made = ::mkdir((staging / "user").c_str(), 0700) == 0
                    ? write_atomic(staging / "user" / "registrymodifications.xcu", kSettings)
                    : fail(last_system_error_text());
  if (made) {
    std::error_code renamed;
    fs::rename(staging, folder, renamed);
    if (renamed && !fs::is_directory(fs::symlink_status(folder, error))) made = fail(system_error_text(renamed));
  }
  fs::remove_all(staging, error);
  return made;
}

}  // namespace

std::optional<fs::path> default_office_profile() {
  const std::optional<fs::path> cache = xdg_cache_home();
  if (!cache) return std::nullopt;
  return *cache / kBundleId / kOfficeProfileFolderName;
}

Result<OfficeProfile> OfficeProfile::take(const fs::path& chosen, const fs::path& work_folder,
                                          std::chrono::steady_clock::time_point deadline) {
  const fs::path folder = chosen.empty() ? work_folder / kOfficeProfileFolderName : chosen;
  if (Status made = make_profile(folder); !made) return fail(made.error());
  FileDescriptor held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!held.valid()) return fail(last_system_error_text());
  while (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return fail(last_system_error_text());
    if (std::chrono::steady_clock::now() >= deadline) return fail(system_error_text(EWOULDBLOCK));
    std::this_thread::sleep_for(kBusyPoll);
  }
  return OfficeProfile(folder, std::move(held));
}

std::vector<std::string> OfficeProfile::convert_argv(const fs::path& office, std::string_view format,
                                                     const fs::path& out_folder, const fs::path& document) const {
  return {office.string(), "-env:UserInstallation=" + file_url(folder_), "--headless", "--norestore", "--nolockcheck",
          "--convert-to", std::string(format), "--outdir", out_folder.string(), document.string()};
}

}  // namespace zd
