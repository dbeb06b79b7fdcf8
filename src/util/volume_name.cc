/*
 * Finds the removable volume a path lies on from its mount prefix, giving either its trimmed name
 * or the folder text up to it. The user's name decides which component under /media is the volume.
 */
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

// The path's text up to the end of its volume's folder (the volume's component untrimmed); empty for none.
std::string_view volume_folder_text(std::string_view text, std::string_view user) {
  // Cuts the text after the component that begins at start: "/mnt/Disk/x" with start 5 gives
  // "/mnt/Disk".
  const auto through = [&](std::size_t start) {
    return text.substr(0, start + first_component(text.substr(start)).size());
  };
  // Prefixes whose next component is the volume itself.
  for (std::string_view prefix : std::array<std::string_view, 2>{"/Volumes/", "/mnt/"}) {
    if (text.starts_with(prefix)) return through(prefix.size());
  }
  // udisks mounts under /run/media/<user>/ or /media/<user>/; a folder in /media that is not the user's is a volume.
  if (text.starts_with("/run/media/")) {
    // Skips the user's component after "/run/media/", which is 11 characters long; a path that
    // ends at that component has no volume.
    const std::size_t slash = text.find('/', 11);
    if (slash == std::string_view::npos) return {};
    return through(slash + 1);
  }
  if (text.starts_with("/media/")) {
    const std::string_view first = first_component(text.substr(7));
    // With no known user, or when the first folder is not the user's, that folder is itself the
    // volume.
    if (user.empty() || first != user) return through(7);
    // "/media/u" for user "u" is the user's folder alone, with no volume in it.
    if (7 + first.size() == text.size()) return {};
    return through(7 + first.size() + 1);
  }
  return {};
}

std::optional<std::string_view> volume_component(std::string_view text, std::string_view user) {
  const std::string_view folder = volume_folder_text(text, user);
  if (folder.empty()) return std::nullopt;
  // The last component of the folder text is the volume's untrimmed name.
  return folder.substr(folder.rfind('/') + 1);
}

}  // namespace

std::optional<std::string> volume_name_for_user(const std::filesystem::path& path, std::string_view user) {
  const std::string text = utf8_lossy(path.native());
  const auto component = volume_component(text, user);
  if (!component) return std::nullopt;
  // A component made only of spaces gives no name, and so no volume.
  const std::string_view name = trim_unicode_space(*component);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> volume_name(const std::filesystem::path& path) {
  return volume_name_for_user(path, current_user_name());
}

std::optional<std::filesystem::path> volume_folder_for_user(const std::filesystem::path& path, std::string_view user) {
  // A folder is returned only when a nonempty name exists, so "/mnt/ /x" gives none.
  if (!volume_name_for_user(path, user)) return std::nullopt;
  return std::filesystem::path(std::string(volume_folder_text(path.native(), user)));
}

std::optional<std::filesystem::path> volume_folder(const std::filesystem::path& path) {
  return volume_folder_for_user(path, current_user_name());
}

}  // namespace zd
