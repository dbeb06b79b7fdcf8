#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "archive/storage_identity.h"
#include "base/system_error.h"
#include "json/json_reader.h"
#include "util/read_file.h"

namespace zd::archive {

namespace {

struct Key {
  std::string_view key;
  json::Presence presence;
};

}  // namespace

Result<std::vector<std::string>> parse_storage_identity(std::string_view text) {
  static constexpr std::array<Key, 1> kKeys{{{kStorageIdentityArchivesKey, json::Presence::kRequired}}};
  json::JsonReader reader(text);
  std::vector<std::string> ids;
  auto read = reader.read_object(kStorageIdentityRecordName, kKeys, [&](std::size_t) -> Status {
    return reader.read_list([&] { return reader.read_string(ids.emplace_back()); });
  });
  if (!read) return fail(std::move(read.error()));
  if (auto end = reader.finish(); !end) return fail(std::move(end.error()));
  return ids;
}

Result<std::optional<std::vector<std::string>>> read_storage_identity(const std::filesystem::path& storage_root) {
  const std::filesystem::path file = storage_root / kStorageIdentityFileName;
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return fail(last_system_error_text());
  }
  auto text = read_text_file(file, kStorageIdentityMaxBytes, FinalLink::kRefuse);
  if (!text) return fail(std::move(text.error()));
  auto ids = parse_storage_identity(*text);
  if (!ids) return fail(std::move(ids.error()));
  return std::move(*ids);
}

}  // namespace zd::archive
