#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd {

// Whether the last part of the path may be a symbolic link. The app's files that it only ever replaces by a
// rename are never links, so a link there is refused.
enum class FinalLink : std::uint8_t { kFollow, kRefuse };

// The text of a file that is not UTF-8.
inline constexpr std::string_view kNotUtf8Text = "stream did not contain valid UTF-8";

// `path` opened for reading, when what was opened is a regular file: opened without blocking, so that a FIFO put in
// its place answers at once, and judged by the descriptor, so that nothing swapped in after a look is read. The
// system error's text ("Is a directory" for a folder, "Invalid argument" for anything else that is no regular file).
Result<FileDescriptor> open_regular_file(const std::filesystem::path& path, FinalLink link);

// The whole content of a regular file of at most `max_bytes`, or the system error's text: a file that is no
// regular file ("Is a directory" for a folder), or that is longer, is refused before it is read, so that a
// FIFO never blocks and a link to a device never fills memory. One read sized by the file's length takes it
// whole.
Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes,
                                                  FinalLink link);

// The same for a file the caller opened (without blocking, at its start), by the same checks.
Result<std::vector<std::uint8_t>> read_open_file_bytes(int fd, std::size_t max_bytes);

// The whole content of a regular file that must be UTF-8 text: the system error's text, or kNotUtf8Text.
Result<std::string> read_text_file(const std::filesystem::path& path,
                                   std::size_t max_bytes = std::numeric_limits<std::size_t>::max() - 1,
                                   FinalLink link = FinalLink::kFollow);

}  // namespace zd
