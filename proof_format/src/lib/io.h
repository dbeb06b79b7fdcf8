#pragma once

// File descriptors and the system calls the writer and the reader need, with the system's error texts.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "proof_format/src/lib/result.h"

namespace proof_format {

// Owns a POSIX file descriptor and closes it once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// The platform's description of an errno value, then " (os error N)".
std::string system_error_text(int errno_value);

Result<UniqueFd> open_file(const std::filesystem::path& path, int flags, mode_t mode = 0);

// One read of up to buffer.size() bytes, repeated only when interrupted; 0 at the end of the file.
Result<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer);

Status write_all(int fd, std::span<const std::uint8_t> bytes);

// Puts the file's data and metadata on the device, then the folder that names it.
Status sync_file_and_folder(int fd, const std::filesystem::path& folder);

Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// "." + the file name + "." + 16 random lowercase hexadecimal digits + ".partial", beside `destination`.
// A destination without a file name stands for "proof.qvrproof".
Result<std::filesystem::path> hidden_temporary_path(const std::filesystem::path& destination);

// Removes the file it names when dropped, unless told to keep it.
class TemporaryFile {
 public:
  TemporaryFile(std::filesystem::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }
  void close() { fd_.reset(); }
  void keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
  bool keep_ = false;
};

}  // namespace proof_format
