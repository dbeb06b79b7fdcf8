#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

namespace zd {

struct FileStreamCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileStreamCloser>;

enum class Links { kFollow, kRefuse };

// A read stream over a regular file, or none. A named pipe or device is refused without waiting on it; with
// Links::kRefuse so is a symbolic link.
FileStream open_regular_file(const std::filesystem::path& path, Links links);
// A read stream over bytes that outlive it; none for no bytes.
FileStream stream_of(std::span<const std::uint8_t> bytes);

}  // namespace zd
