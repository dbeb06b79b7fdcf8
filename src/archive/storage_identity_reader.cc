#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "archive/storage_identity.h"
#include "base/file_descriptor.h"
#include "base/system_error.h"
#include "json/json_reader.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd::archive {

namespace {

struct Key {
  std::string_view key;
  json::Presence presence;
};

enum Field { kArchives, kLocations, kStorageId };

void add_once(std::vector<std::string>& ids, std::string_view id) {
  if (std::ranges::find(ids, id) == ids.end()) ids.emplace_back(id);
}

}  // namespace

bool StorageIdentity::names_archive(std::string_view id) const { return std::ranges::find(archives, id) != archives.end(); }

bool StorageIdentity::names_location(std::string_view id) const {
  return std::ranges::find(locations, id) != locations.end();
}

Result<StorageIdentity> parse_storage_identity(std::string_view text) {
  static constexpr std::array<Key, 3> kKeys{{{kStorageIdentityArchivesKey, json::Presence::kRequired},
                                             {kStorageIdentityLocationsKey, json::Presence::kOptional},
                                             {kStorageIdentityStorageIdKey, json::Presence::kOptional}}};
  json::JsonReader reader(text);
  StorageIdentity identity;
  auto read = reader.read_object(kStorageIdentityRecordName, kKeys, [&](std::size_t field) -> Status {
    if (field == kStorageId) return reader.read_string(identity.storage_id);
    std::vector<std::string>& ids = field == kArchives ? identity.archives : identity.locations;
    return reader.read_list([&] { return reader.read_string(ids.emplace_back()); });
  });
  if (!read) return fail(std::move(read.error()));
  if (auto end = reader.finish(); !end) return fail(std::move(end.error()));
  return identity;
}

StorageIdentity salvage_storage_identity(std::string_view text) {
  StorageIdentity found;
  std::vector<std::string>* list = &found.archives;
  bool storage_id_next = false;
  std::size_t at = 0;
  while ((at = text.find('"', at)) != std::string_view::npos) {
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string_view::npos) break;  // cut off inside a string: not a whole id
    const std::string_view string = text.substr(at + 1, end - at - 1);
    at = end + 1;
    const std::size_t after = text.find_first_not_of(" \t\r\n", at);
    if (after != std::string_view::npos && text[after] == ':') {
      storage_id_next = string == kStorageIdentityStorageIdKey;
      if (!storage_id_next) list = string == kStorageIdentityLocationsKey ? &found.locations : &found.archives;
    } else if (is_safe_id(string)) {
      if (storage_id_next) {
        found.storage_id = std::string(string);
      } else {
        add_once(*list, string);
      }
      storage_id_next = false;
    }
  }
  return found;
}

StorageIdentity salvage_storage_identity_in(int storage_root) {
  const FileDescriptor file(::openat(storage_root, std::string(kStorageIdentityFileName).c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return {};
  const auto bytes = read_open_file_bytes(file.get(), kStorageIdentityMaxBytes);
  if (!bytes) return {};
  return salvage_storage_identity(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

StorageIdentity salvage_storage_identity_of(const std::filesystem::path& storage_root) {
  const FileDescriptor folder(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.valid() ? salvage_storage_identity_in(folder.get()) : StorageIdentity();
}

Result<std::optional<StorageIdentity>> read_storage_identity_in(int storage_root) {
  const FileDescriptor file(::openat(storage_root, std::string(kStorageIdentityFileName).c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
