/*
 * Resolves the home folder and the XDG data, cache and state bases, each taking its variable when
 * absolute, else a fixed folder under home.
 */
#include "util/xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zd {
namespace {

std::optional<std::filesystem::path> xdg_base(const char* variable, const std::filesystem::path& under_home) {
  // An empty or relative value fails the leading '/' test and falls through to the home default.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return std::filesystem::path(value);
  if (auto home = home_folder()) return *home / under_home;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::filesystem::path(home);
  // Reached only when HOME is unset or empty; uses the password entry of the real user id.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0')
    return std::filesystem::path(entry->pw_dir);
  return std::nullopt;
}

std::optional<std::filesystem::path> xdg_data_home() { return xdg_base("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> xdg_cache_home() { return xdg_base("XDG_CACHE_HOME", ".cache"); }
std::optional<std::filesystem::path> xdg_state_home() { return xdg_base("XDG_STATE_HOME", ".local/state"); }

}  // namespace zd
