/*
 * Builds a small fixed catalogue in memory and moves it to and from the `index.json` the program
 * reads under an Archive root. The samples fill every field the loader needs, and their ids tie
 * assets to Archives, Archives to collections and collections to libraries. `keep_archive_on`
 * moves one Archive's storage to another folder and names it there. Readers and writers throw on
 * failure, so a broken fixture shows up as an exception rather than a silent empty catalogue.
 */
#include "commands/testing/catalogue_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "archive/drives.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "archive/storage_identity.h"

namespace zd::testing {

using archive::Archive;

archive::Asset sample_asset(std::string id, const Archive& archive) {
  archive::Asset asset;
  asset.id = std::move(id);
  // The asset takes both its collection and its Archive from `archive`, so the two always agree.
  // An asset made from Summer, for example, lands in col-travel.
  asset.collection_id = archive.collection_id;
  asset.archive_id = archive.id;
  asset.filename = "photo.jpg";
  asset.byte_size = 1234;
  asset.media_kind = "image";
  asset.mime_type = "image/jpeg";
  // A 64-character value, the length of a SHA-256 hex digest.
  asset.sha256 = std::string(64, 'a');
  asset.sealed_at = "2026-01-02T03:04:05.678Z";
  asset.seal_status = "sealed-local";
  return asset;
}

archive::Library sample_library(std::string id, std::string name, std::int32_t sort_order) {
  archive::Library library;
  library.id = std::move(id);
  library.name = std::move(name);
  library.created_at = "2026-01-01T00:00:00.000Z";
  library.sort_order = sort_order;
  return library;
}

archive::ArchiveIndex sample_catalogue() {
  archive::ArchiveIndex index;
  index.version = 2;
  // The sort orders 0 and 1 follow the order of the list.
  index.libraries = {sample_library("lib-home", "Home", 0), sample_library("lib-trips", "Trips", 1)};
  const auto make_collection = [](std::string id, std::string name, std::string library_id) {
    archive::Collection collection;
    collection.id = std::move(id);
    collection.name = std::move(name);
    collection.created_at = "2026-01-01T00:00:00.000Z";
    collection.library_id = std::move(library_id);
    return collection;
  };
  index.collections = {make_collection("col-general", "General", "lib-home"),
                       make_collection("col-travel", "Travel", "lib-trips")};
  const auto make_archive = [](std::string id, std::string name, std::string collection, std::int32_t sort_order) {
    Archive archive;
    archive.id = std::move(id);
    archive.name = std::move(name);
    archive.collection_id = std::move(collection);
    archive.created_at = "2026-01-01T00:00:00.000Z";
    archive.sort_order = sort_order;
    return archive;
  };
  index.archives = {make_archive("arc-welcome", "Welcome", "col-general", 0),
                    make_archive("arc-summer", "Summer", "col-travel", 1),
                    make_archive("arc-raw", "Raw", "col-travel", 2)};
  // Indexes 1 and 2 are Summer and Raw, so the assets sit in two Archives of one collection while
  // Welcome holds none.
  index.assets = {sample_asset("asset-1", index.archives[1]), sample_asset("asset-2", index.archives[2])};
  return index;
}

// Only edits the Archive passed in; the change reaches disk when the caller writes the catalogue
// that holds it.
void keep_archive_on(archive::Archive& archive, const std::filesystem::path& folder) {
  archive.storage_path = folder.string();
  // Writes a storage identity into the storage folder under `folder` that lists just this
  // Archive's id and no locations. It throws with the error text if that fails.
  const auto named = archive::name_in_storage_root(folder / archive::kStorageFolderName,
                                                   archive::StorageIdentity{.archives = {archive.id}, .locations = {}});
  if (!named) throw std::runtime_error(named.error());
}

std::string write_catalogue(const std::filesystem::path& root, const archive::ArchiveIndex& index) {
  // Creates `root` and any missing parents, so a fresh data folder can take a catalogue.
  std::filesystem::create_directories(root);
  const std::string bytes = archive::serialize_index(index);
  // The temporary stream is flushed and closed at the end of this statement, before the bytes are
  // returned.
  std::ofstream(root / "index.json", std::ios::binary) << bytes;
  // Returns the exact bytes written, which a caller can compare with `file_bytes` later to see
  // whether the file changed.
  return bytes;
}

archive::ArchiveIndex read_catalogue(const std::filesystem::path& root) {
  // A missing file reads as empty bytes here, which then fails to parse and throws.
  auto index = archive::parse_index(file_bytes(root / "index.json"));
  if (!index) throw std::runtime_error(index.error());
  return std::move(*index);
}

std::string file_bytes(const std::filesystem::path& path) {
  // If the file cannot be opened, streaming its buffer writes nothing, so the result is an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace zd::testing
