#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

// Name of the removable volume that holds `path`, judged from its mount prefix: /Volumes/<name>,
// /media/<user>/<name>, /run/media/<user>/<name>, /media/<name> or /mnt/<name>. None elsewhere.
std::optional<std::string> volume_name(const std::filesystem::path& path);

// The same for a given user name (the <user> part of /media/<user>/...).
std::optional<std::string> volume_name_for_user(const std::filesystem::path& path, std::string_view user);

// The folder the volume of `path` is mounted on (/media/<user>/<name> for /media/<user>/<name>/a/b), when
// volume_name gives the path a name; none elsewhere.
std::optional<std::filesystem::path> volume_folder(const std::filesystem::path& path);
std::optional<std::filesystem::path> volume_folder_for_user(const std::filesystem::path& path, std::string_view user);

}  // namespace zd
