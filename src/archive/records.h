#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/shared_text.h"

namespace zd::archive {

// An asset's seal status, kept equal in its catalogue entry and its package's certificate and receipt:
// "sealed-local" with no anchor reference (not anchored) or one (pending); "anchored-polygon" once confirmed.
inline constexpr std::string_view kSealedLocal = "sealed-local";
inline constexpr std::string_view kAnchoredPolygon = "anchored-polygon";

// The colour a library has when none was given or the given one is not a colour.
inline constexpr std::string_view kDefaultAccent = "#00D26A";

// The catalogue of an Archive root. Fields stand in the order of their JSON keys; an absent optional
// field is distinct from an empty text.

struct MetaField {
  std::string key;
  std::string value;

  bool operator==(const MetaField&) const = default;
};

struct LastScan {
  std::string checked_at;
  std::string status;  // "match", "changed", "missing" or "drive_offline"

  bool operator==(const LastScan&) const = default;
};

struct Library {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::string accent{kDefaultAccent};
  std::optional<std::string> monogram;
  std::vector<MetaField> fields;
  std::string created_at;
  std::int32_t sort_order = 0;

  bool operator==(const Library&) const = default;
};

struct Collection {
  std::string id;
  std::string name;
  std::string created_at;
  std::optional<std::string> library_id;
  std::optional<std::string> description;
  std::optional<std::string> accent;
  std::vector<MetaField> fields;

  bool operator==(const Collection&) const = default;
};

struct Archive {
  std::string id;
  std::string name;
  std::string collection_id;
  std::optional<std::string> description;
  std::optional<std::string> accent;
  std::vector<MetaField> fields;
  std::string created_at;
  std::int32_t sort_order = 0;
  std::optional<std::string> storage_location_id;
  std::optional<std::string> storage_path;
  std::optional<std::string> originals_folder;
  bool drive_online = true;
  bool storage_writable = true;

  bool operator==(const Archive&) const = default;
};

struct Asset {
  std::string id;  // also the name of the package folder
  std::string collection_id;
  std::string archive_id;
  std::string filename;
  std::uint64_t byte_size = 0;
  std::string media_kind;
  std::string mime_type;
  std::string sha256;
  std::string sealed_at;
  std::string seal_status;
  std::optional<std::string> anchor_reference;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<double> duration_seconds;
  // The thumbnail inline, as a JPEG data URL: in catalogues written before the thumbnail store, in records from
  // backups and packages, and wherever the store could not take it. Saving the catalogue moves it into the store.
  std::optional<SharedText> thumbnail_data_url;
  std::optional<std::string> local_path;
  std::optional<std::string> origin;
  std::optional<std::string> source;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> source_path;
  std::optional<std::string> source_volume;
  std::optional<LastScan> last_scan;
  std::optional<std::string> phone_anchor_claim;
  // Present when the thumbnail store holds the thumbnail: its version (thumbnail_version). Kept in index.json alone.
  std::optional<std::string> stored_thumbnail;

  bool operator==(const Asset&) const = default;
};

struct ArchiveIndex {
  std::uint8_t version = 0;
  std::vector<Library> libraries;
  std::vector<Collection> collections;
  std::vector<Archive> archives;
  std::vector<Asset> assets;  // newest first

  bool operator==(const ArchiveIndex&) const = default;
};

// A collection made now: no description, no accent, no custom fields.
Collection new_collection(std::string id, std::string name, std::optional<std::string> library_id);

// Files an asset as the catalogue's newest: the asset list runs newest first.
void insert_asset_front(std::vector<Asset>& assets, Asset asset);
// Files each of `filed` as the newest in turn, the last one first, with one shift of the list.
void insert_assets_front(std::vector<Asset>& assets, std::vector<Asset> filed);

}  // namespace zd::archive
