#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "archive/storage_identity.h"
#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "json/json_reader.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd::archive {

namespace {

// Longer than any safe id: a string this long is no id, whatever follows.
constexpr std::size_t kLongestId = 64;

FileDescriptor open_identity_file(int storage_root) {
  return FileDescriptor(::openat(storage_root, std::string(kStorageIdentityFileName).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

}  // namespace

bool StorageIdentity::names_archive(std::string_view id) const { return std::ranges::find(archives, id) != archives.end(); }

bool StorageIdentity::names_location(std::string_view id) const {
  return std::ranges::find(locations, id) != locations.end();
}

Result<StorageIdentity> parse_storage_identity(std::string_view text) {
  json::JsonReader reader(text);
  StorageIdentity identity;
  bool archives_read = false;
  auto read = reader.read_map([&](std::string_view key) -> Status {
    std::vector<std::string>* ids = key == kStorageIdentityArchivesKey    ? &identity.archives
                                    : key == kStorageIdentityLocationsKey ? &identity.locations
                                                                          : nullptr;
    if (key == kStorageIdentityStorageIdKey) return reader.read_string(identity.storage_id);
    if (ids == nullptr) {
      const std::size_t start = reader.bytes_read();
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      std::string_view value = text.substr(start, reader.bytes_read() - start);
      value.remove_prefix(std::min(value.find_first_not_of(" \t\r\n"), value.size()));
      identity.other_keys.emplace_back(std::string(key), std::string(value));
      return {};
    }
    archives_read |= ids == &identity.archives;
    return reader.read_list([&] { return reader.read_string(ids->emplace_back()); });
  });
  if (!read) return fail(std::move(read.error()));
  if (auto end = reader.finish(); !end) return fail(std::move(end.error()));
  if (!archives_read) return fail("missing field `" + std::string(kStorageIdentityArchivesKey) + "`");
  return identity;
}

void IdentitySalvage::add_pending() {
  if (pending_ && list_ == List::kStorageId && !pending_too_long_ && is_safe_id(*pending_)) {
    found_.storage_id = std::move(*pending_);
    list_ = List::kNone;
  } else if (pending_ && list_ != List::kNone && !pending_too_long_ && is_safe_id(*pending_)) {
    const bool locations = list_ == List::kLocations;
    if ((locations ? found_locations_ : found_archives_).insert(*pending_).second) {
      (locations ? found_.locations : found_.archives).push_back(std::move(*pending_));
    }
  }
  pending_.reset();
}

void IdentitySalvage::end_string() {
  in_string_ = false;
  pending_ = std::move(string_);
  pending_too_long_ = string_too_long_;
  string_.clear();
  string_too_long_ = false;
}

void IdentitySalvage::feed(std::string_view piece) {
  // A string's bytes and white space are passed over a run at a time: a file past its bound is mostly those.
  std::size_t at = 0;
  while (at < piece.size()) {
    if (in_string_) {
      const std::size_t end = piece.find('"', at);
      const std::string_view part = piece.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      const std::size_t room = kLongestId + 1 - string_.size();
      string_.append(part.substr(0, room));
      string_too_long_ = string_too_long_ || part.size() > room;
      if (end == std::string_view::npos) return;
      end_string();
      at = end + 1;
      continue;
    }
    at = piece.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) return;
    const char c = piece[at++];
    if (c == ':' && pending_) {
      // A key: the ids after it go to its list, none for a key this program does not know.
      list_ = pending_too_long_                                ? List::kNone
              : *pending_ == kStorageIdentityLocationsKey ? List::kLocations
              : *pending_ == kStorageIdentityArchivesKey  ? List::kArchives
              : *pending_ == kStorageIdentityStorageIdKey ? List::kStorageId
                                                          : List::kNone;
      pending_.reset();
      continue;
    }
    add_pending();
    if (c == '"') in_string_ = true;
  }
}

StorageIdentity IdentitySalvage::finish() && {
  // A string cut off inside is not a whole id; one the text ends after is.
  if (!in_string_) add_pending();
  return std::move(found_);
}

StorageIdentity salvage_storage_identity(std::string_view text) {
  IdentitySalvage salvage;
  salvage.feed(text);
  return std::move(salvage).finish();
}

StorageIdentity salvage_storage_identity_in(int storage_root) {
  const FileDescriptor file = open_identity_file(storage_root);
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  IdentitySalvage salvage;
  const auto deadline = std::chrono::steady_clock::now() + kSalvageTime;
  std::string piece(1 << 16, '\0');
  for (std::size_t read_so_far = 0; read_so_far < kSalvagedIdentityMaxBytes;) {
    const ssize_t got = ::read(file.get(), piece.data(), std::min(piece.size(), kSalvagedIdentityMaxBytes - read_so_far));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    salvage.feed(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    read_so_far += static_cast<std::size_t>(got);
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  return std::move(salvage).finish();
}

StorageIdentity salvage_storage_identity_of(const std::filesystem::path& storage_root) {
  const FileDescriptor folder(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.valid() ? salvage_storage_identity_in(folder.get()) : StorageIdentity();
}

Result<std::optional<StorageIdentity>> read_storage_identity_in(int storage_root) {
  const FileDescriptor file = open_identity_file(storage_root);
  if (!file.valid()) {
    if (errno == ENOENT) return std::nullopt;
    return fail(last_system_error_text());
  }
  auto bytes = read_open_file_bytes(file.get(), kStorageIdentityMaxBytes);
  if (!bytes) return fail(std::move(bytes.error()));
  auto identity = parse_storage_identity(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!identity) return fail(std::move(identity.error()));
  return std::move(*identity);
}

Result<std::optional<StorageIdentity>> read_storage_identity(const std::filesystem::path& storage_root) {
  const FileDescriptor folder(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return fail(last_system_error_text());
  }
  return read_storage_identity_in(folder.get());
}

}  // namespace zd::archive
