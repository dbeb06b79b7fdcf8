#pragma once

// File descriptors and the system calls the writer and the reader need, with the system's error texts.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "proof_format/src/lib/result.h"

namespace proof_format {

Result<zd::FileDescriptor> open_file(const std::filesystem::path& path, int flags, mode_t mode = 0);

// One read of up to buffer.size() bytes, repeated only when interrupted; 0 at the end of the file.
Result<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer);
// The same at `offset`, leaving the file position alone.
Result<std::size_t> read_some_at(int fd, std::span<std::uint8_t> buffer, std::uint64_t offset);

// Renames `from` onto `to`, then flushes their folder so that the rename itself is on the device; a folder that
// cannot be flushed does not undo the rename, so that failure is ignored.
Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// "." + the file name + "." + 16 random lowercase hexadecimal digits + ".partial", beside `destination`.
// A destination without a file name stands for "proof.qvrproof".
Result<std::filesystem::path> hidden_temporary_path(const std::filesystem::path& destination);

// Removes the file it names when dropped, unless told to keep it.
class TemporaryFile {
 public:
  TemporaryFile(std::filesystem::path path, zd::FileDescriptor fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }
  void close() { fd_.reset(); }
  void keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  zd::FileDescriptor fd_;
  bool keep_ = false;
};

}  // namespace proof_format
