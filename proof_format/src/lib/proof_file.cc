#include "proof_format/src/lib/proof_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace proof_format {
namespace {

constexpr std::size_t kCheckBufferBytes = 1024 * 1024;

// Attempts at a fresh hidden name when the plain temporary name is taken; each is 64 random bits.
constexpr int kHiddenNameAttempts = 8;

// Creates a file that did not exist; the errno value when that fails.
std::expected<zd::FileDescriptor, int> create_new_file(const std::filesystem::path& path, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(errno);
  return zd::FileDescriptor(fd);
}

// Creates the temporary file exclusively, so that it never truncates or later removes a file it did not
// create: the plain name first, and a hidden random sibling when that name is taken or is the destination.
Result<TemporaryFile> create_extraction_file(const std::filesystem::path& destination, mode_t mode) {
  const std::filesystem::path plain = extraction_temporary_path(destination);
  if (plain != destination) {
    auto created = create_new_file(plain, mode);
    if (created) return Result<TemporaryFile>(std::in_place, plain, std::move(*created));
    if (created.error() != EEXIST) return fail(zd::system_error_text(created.error()));
  }
  for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
    auto hidden = hidden_temporary_path(destination);
    if (!hidden) return fail(hidden.error());
    auto created = create_new_file(*hidden, mode);
    if (created) return Result<TemporaryFile>(std::in_place, *hidden, std::move(*created));
    if (created.error() != EEXIST) return fail(zd::system_error_text(created.error()));
  }
  return fail(zd::system_error_text(EEXIST));
}

}  // namespace

Status check_proof(ByteSource& source, std::string_view unlock_key) {
  auto opened = read_proof(source, unlock_key, nullptr);
  if (!opened) return fail(proof_error_text(opened.error()));
  return {};
}

Status check_proof_file(const std::filesystem::path& path, std::string_view unlock_key) {
  auto file = open_file(path, O_RDONLY);
  if (!file) return fail(file.error());
  FileSource source(file->get(), kCheckBufferBytes);
  return check_proof(source, unlock_key);
}

Result<Opened> extract_proof_media(zd::FileDescriptor proof_file, std::string_view unlock_key,
                                   const std::filesystem::path& destination, mode_t file_mode,
                                   const KeyDerivation& derivation) {
  const std::filesystem::path folder = destination.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(zd::system_error_text(error.value()));
  }
  auto temporary = create_extraction_file(destination, file_mode);
  if (!temporary) return fail(temporary.error());

  FileSource source(proof_file.get(), 0);
  FileSink sink(temporary->fd());
  auto opened = read_proof(source, unlock_key, &sink, derivation);
  proof_file.reset();
  if (!opened) return fail(proof_error_text(opened.error()));
  if (auto synced = zd::full_sync(temporary->fd()); !synced) {
    return fail(synced.error());
  }
  temporary->close();
  // A decrypted copy that did not take its place goes too, complete or not.
  if (auto renamed = rename_file(temporary->path(), destination); !renamed) return fail(renamed.error());
  temporary->keep();
  return std::move(*opened);
}

std::filesystem::path extraction_temporary_path(const std::filesystem::path& destination) {
  const std::string name = destination.filename().string();
  const std::size_t last_dot = name.rfind('.');
  const std::string temporary_name =
      last_dot == std::string::npos || last_dot == 0 ? name + ".partial" : name.substr(0, last_dot + 1) + "partial";
  return destination.parent_path() / temporary_name;
}

}  // namespace proof_format
