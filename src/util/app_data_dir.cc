#include "util/app_data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "util/app_identity.h"
#include "base/system_error.h"

namespace zd {
namespace {

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::filesystem::path(home);
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0')
    return std::filesystem::path(entry->pw_dir);
  return std::nullopt;
}

// A relative XDG_DATA_HOME is ignored, as the base-directory rules ask.
std::optional<std::filesystem::path> data_home() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  if (auto home = home_folder()) return *home / ".local" / "share";
  return std::nullopt;
}

}  // namespace

Result<std::filesystem::path> app_data_dir() {
  const auto base = data_home();
  if (!base) return fail("unknown path");
  std::filesystem::path folder = *base / kBundleId;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(system_error_text(ec));
  return folder;
}

}  // namespace zd
