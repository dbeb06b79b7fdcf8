#include "util/volume_name.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

#include "base/utf8.h"

namespace zd {
namespace {

std::string current_user_name() {
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  return {};
}

std::string_view first_component(std::string_view rest) { return rest.substr(0, rest.find('/')); }

std::optional<std::string> trimmed_name(std::string_view component) {
  const std::string_view name = trim_unicode_space(component);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

}  // namespace

std::optional<std::string> volume_name_for_user(const std::filesystem::path& path, std::string_view user) {
  const std::string text = utf8_lossy(path.native());
  const std::string_view view = text;

  // Prefixes whose next component is the volume itself.
  for (std::string_view prefix : std::array<std::string_view, 2>{"/Volumes/", "/mnt/"}) {
    if (view.starts_with(prefix)) return trimmed_name(first_component(view.substr(prefix.size())));
  }
  // udisks mounts under /run/media/<user>/ or /media/<user>/; a folder in /media that is not the user's is a volume.
  if (view.starts_with("/run/media/")) {
    const std::string_view rest = view.substr(11);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return trimmed_name(first_component(rest.substr(slash + 1)));
  }
  if (view.starts_with("/media/")) {
    const std::string_view rest = view.substr(7);
    const std::string_view first = first_component(rest);
    if (!user.empty() && first == user) {
      if (first.size() == rest.size()) return std::nullopt;
      return trimmed_name(first_component(rest.substr(first.size() + 1)));
    }
    return trimmed_name(first);
  }
  return std::nullopt;
}

std::optional<std::string> volume_name(const std::filesystem::path& path) {
  return volume_name_for_user(path, current_user_name());
}

}  // namespace zd
