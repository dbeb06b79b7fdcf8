#include "proof_format/src/lib/io.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "proof_format/src/lib/codec.h"
#include "proof_format/src/lib/crypto.h"

namespace proof_format {
namespace {

std::string last_error_text() { return system_error_text(errno); }

Status sync_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return fail(last_error_text());
  }
  return {};
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string system_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r may answer a static text instead of filling the buffer.
  const char* text = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(errno_value) + ")";
}

Result<UniqueFd> open_file(const std::filesystem::path& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(last_error_text());
  return UniqueFd(fd);
}

Result<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return fail(last_error_text());
  }
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(last_error_text());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
  return {};
}

Status sync_file_and_folder(int fd, const std::filesystem::path& folder) {
  if (auto synced = sync_fd(fd); !synced) return synced;
  auto handle = open_file(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
  if (!handle) return fail(handle.error());
  return sync_fd(handle->get());
}

Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail(last_error_text());
  return {};
}

Result<std::filesystem::path> hidden_temporary_path(const std::filesystem::path& destination) {
  std::array<std::uint8_t, 8> random{};
  if (auto filled = fill_random(random); !filled) return fail(filled.error());
  std::string name = destination.filename().string();
  if (name.empty()) name = "proof.qvrproof";
  return destination.parent_path() / ("." + name + "." + hex_lower(random) + ".partial");
}

TemporaryFile::~TemporaryFile() {
  fd_.reset();
  if (!keep_) ::unlink(path_.c_str());
}

}  // namespace proof_format
