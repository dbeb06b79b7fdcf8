#include "util/mount_table.h"

#include <charconv>

#include "util/read_file.h"

namespace zd {
namespace {

// Far more than any namespace's mounts take (a thousand mounts take about 150 KB).
constexpr std::size_t kMostMountTableBytes = 16u << 20;

// A field with its "\ooo" escapes (space, tab, new line, backslash) read back.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t at = 0; at < field.size(); ++at) {
    const bool octal = field[at] == '\\' && at + 3 < field.size() &&
                       field.substr(at + 1, 3).find_first_not_of("01234567") == std::string_view::npos;
    if (!octal) {
      text += field[at];
      continue;
    }
    text += static_cast<char>((field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 + (field[at + 3] - '0'));
    at += 3;
  }
  return text;
}

// The first `count` fields of a line, separated by single spaces.
std::vector<std::string_view> fields(std::string_view line, std::size_t count) {
  std::vector<std::string_view> found;
  while (found.size() < count) {
    const auto space = line.find(' ');
    found.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return found;
}

}  // namespace

std::vector<MountEntry> parse_mount_table(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": id, parent, device, root, mount point.
    const auto parts = fields(line, 5);
    if (parts.size() < 5) continue;
    MountEntry mount;
    const auto [_, error] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), mount.id);
    if (error != std::errc{}) continue;
    mount.device = std::string(parts[2]);
    mount.root = unescaped(parts[3]);
    mount.mount_point = unescaped(parts[4]);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::vector<MountEntry> read_mount_table() {
  // Paths are bytes, not always UTF-8.
  const auto bytes = read_file_bytes("/proc/self/mountinfo", kMostMountTableBytes, FinalLink::kFollow);
  if (!bytes) return {};
  return parse_mount_table({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

}  // namespace zd
