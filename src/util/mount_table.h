#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

// One mount as the process's mount namespace shows it.
struct MountEntry {
  std::uint64_t id = 0;              // as mount_id_of tells it for a file on the mount
  std::string device;                // its file system's "major:minor"
  std::filesystem::path root;        // the folder of its file system shown at the mount point ("/" for the whole)
  std::filesystem::path mount_point;
};

// The mounts of /proc/self/mountinfo's text, its escapes ("\040" for a space) read back.
std::vector<MountEntry> parse_mount_table(std::string_view text);

// The process's mounts; none when they cannot be read.
std::vector<MountEntry> read_mount_table();

}  // namespace zd
