#include <algorithm>

#include "archive/storage_identity.h"
#include "json/json_writer.h"
#include "util/atomic_file.h"

namespace zd::archive {

std::string serialize_storage_identity(std::span<const std::string> archive_ids) {
  json::JsonWriter writer(json::Layout::kPretty);
  writer.begin_object();
  writer.key(kStorageIdentityArchivesKey);
  writer.begin_array();
  for (const std::string& id : archive_ids) writer.string(id);
  writer.end_array();
  writer.end_object();
  return writer.take();
}

Status name_archives_in_storage_root(const std::filesystem::path& storage_root,
                                     std::span<const std::string> archive_ids) {
  auto named = read_storage_identity(storage_root);
  std::vector<std::string> ids = named && *named ? std::move(**named) : std::vector<std::string>();
  bool added = false;
  for (const std::string& id : archive_ids) {
    if (std::ranges::find(ids, id) != ids.end()) continue;
    ids.push_back(id);
    added = true;
  }
  if (named && *named && !added) return {};
  return write_atomic(storage_root / kStorageIdentityFileName, serialize_storage_identity(ids));
}

}  // namespace zd::archive
