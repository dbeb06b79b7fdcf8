/*
 * Describes each catalogue record's JSON shape as constexpr tables, one RecordFormat
 * specialization per record type. Each Field ties a key to a json::Presence, a member pointer held
 * in a FieldMember variant, and a WriteRule. The reader passes the tables to read_record and, for
 * each field index, visits the member pointer to reach the read_value overload for that member's
 * type. Nested records and lists reach their own RecordFormat, so ArchiveIndex down to MetaField
 * is one recursive walk.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "archive/records.h"
#include "json/json_reader.h"

namespace zd::archive {

// The JSON form of every catalogue record in one place: for each field, in record order, its key, how
// the reader treats a missing key, the member it fills and how the writer treats an empty value. The
// reader and the writer both walk these tables, so the two cannot disagree.

// How a field that holds nothing is written: an absent optional is left out and every other value is
// written (kStandard), unless the field says otherwise.
enum class WriteRule : std::uint8_t {
  kStandard,
  kNullWhenAbsent,    // an absent optional is written as null
  kLeftOutWhenEmpty,  // an empty list is left out
  kCatalogueOnly,     // written in index.json alone, never in an answer
};

// Every member type a table names must be an alternative here. The reader std::visits this
// variant, so a field of a new type needs both a new alternative and a read_value overload for it.
template <class Record>
using FieldMember = std::variant<
    std::string Record::*, std::optional<std::string> Record::*, bool Record::*, std::uint8_t Record::*,
    std::int32_t Record::*, std::uint64_t Record::*, std::optional<std::uint32_t> Record::*,
    std::optional<double> Record::*, std::optional<SharedText> Record::*, std::optional<LastScan> Record::*,
    std::vector<MetaField> Record::*,
    std::vector<Library> Record::*, std::vector<Collection> Record::*, std::vector<Archive> Record::*,
    std::vector<Asset> Record::*>;

// write_rule defaults to kStandard, so most entries give only three values.
template <class Record>
struct Field {
  std::string_view key;
  json::Presence presence;
  FieldMember<Record> member;
  WriteRule write_rule = WriteRule::kStandard;
};

// `RecordFormat<R>::kName` names the record in reader errors; `kFields` lists its fields.
template <class Record>
struct RecordFormat;

// The one key kept as a named constant; the Asset table uses it for duration_seconds.
inline constexpr std::string_view kDurationSecondsKey = "durationSeconds";

using enum json::Presence;

template <>
struct RecordFormat<MetaField> {
  static constexpr std::string_view kName = "MetaField";
  // The array bound must equal the entry count. A larger bound still compiles, leaving trailing
  // entries with an empty key and a null member pointer.
  static constexpr std::array<Field<MetaField>, 2> kFields{{
      {"key", kRequired, &MetaField::key},
      {"value", kRequired, &MetaField::value},
  }};
};

template <>
struct RecordFormat<LastScan> {
  static constexpr std::string_view kName = "LastScan";
  static constexpr std::array<Field<LastScan>, 2> kFields{{
      {"checkedAt", kRequired, &LastScan::checked_at},
      {"status", kRequired, &LastScan::status},
  }};
};

template <>
struct RecordFormat<Library> {
  static constexpr std::string_view kName = "Library";
  // Here accent is kDefault, while Collection and Archive have it optional, and fields is left out
  // when empty.
  static constexpr std::array<Field<Library>, 8> kFields{{
      {"id", kRequired, &Library::id},
      {"name", kRequired, &Library::name},
      {"description", kOptional, &Library::description},
      {"accent", kDefault, &Library::accent},
      {"monogram", kOptional, &Library::monogram},
      {"fields", kDefault, &Library::fields, WriteRule::kLeftOutWhenEmpty},
      {"createdAt", kRequired, &Library::created_at},
      {"sortOrder", kDefault, &Library::sort_order},
  }};
};

template <>
struct RecordFormat<Collection> {
  static constexpr std::string_view kName = "Collection";
  // libraryId is optional, so a Collection may stand outside any Library.
  static constexpr std::array<Field<Collection>, 7> kFields{{
      {"id", kRequired, &Collection::id},
      {"name", kRequired, &Collection::name},
      {"createdAt", kRequired, &Collection::created_at},
      {"libraryId", kOptional, &Collection::library_id},
      {"description", kOptional, &Collection::description},
      {"accent", kOptional, &Collection::accent},
      {"fields", kDefault, &Collection::fields, WriteRule::kLeftOutWhenEmpty},
  }};
};

template <>
struct RecordFormat<Archive> {
  static constexpr std::string_view kName = "Archive";
  // The storage keys are all optional, while driveOnline and storageWritable are kDefault.
  static constexpr std::array<Field<Archive>, 13> kFields{{
      {"id", kRequired, &Archive::id},
      {"name", kRequired, &Archive::name},
      {"collectionId", kRequired, &Archive::collection_id},
      {"description", kOptional, &Archive::description},
      {"accent", kOptional, &Archive::accent},
      {"fields", kDefault, &Archive::fields, WriteRule::kLeftOutWhenEmpty},
      {"createdAt", kRequired, &Archive::created_at},
      {"sortOrder", kDefault, &Archive::sort_order},
      {"storageLocationId", kOptional, &Archive::storage_location_id},
      {"storagePath", kOptional, &Archive::storage_path},
      {"originalsFolder", kOptional, &Archive::originals_folder},
      {"driveOnline", kDefault, &Archive::drive_online},
      {"storageWritable", kDefault, &Archive::storage_writable},
  }};
};

template <>
struct RecordFormat<Asset> {
  static constexpr std::string_view kName = "Asset";
  // archiveId is the one id key that is not kRequired. anchorReference and thumbnailDataUrl are
  // written as null when absent. storedThumbnail is written only to index.json.
  static constexpr std::array<Field<Asset>, 25> kFields{{
      {"id", kRequired, &Asset::id},
      {"collectionId", kRequired, &Asset::collection_id},
      {"archiveId", kDefault, &Asset::archive_id},
      {"filename", kRequired, &Asset::filename},
      {"byteSize", kRequired, &Asset::byte_size},
      {"mediaKind", kRequired, &Asset::media_kind},
      {"mimeType", kRequired, &Asset::mime_type},
      {"sha256", kRequired, &Asset::sha256},
      {"sealedAt", kRequired, &Asset::sealed_at},
      {"sealStatus", kRequired, &Asset::seal_status},
      {"anchorReference", kOptional, &Asset::anchor_reference, WriteRule::kNullWhenAbsent},
      {"width", kOptional, &Asset::width},
      {"height", kOptional, &Asset::height},
      {kDurationSecondsKey, kOptional, &Asset::duration_seconds},
      {"thumbnailDataUrl", kOptional, &Asset::thumbnail_data_url, WriteRule::kNullWhenAbsent},
      {"localPath", kOptional, &Asset::local_path},
      {"origin", kOptional, &Asset::origin},
      {"source", kOptional, &Asset::source},
      {"title", kOptional, &Asset::title},
      {"description", kOptional, &Asset::description},
      {"sourcePath", kOptional, &Asset::source_path},
      {"sourceVolume", kOptional, &Asset::source_volume},
      {"lastScan", kOptional, &Asset::last_scan},
      {"phoneAnchorClaim", kOptional, &Asset::phone_anchor_claim},
      {"storedThumbnail", kExtension, &Asset::stored_thumbnail, WriteRule::kCatalogueOnly},
  }};
};

template <>
struct RecordFormat<ArchiveIndex> {
  static constexpr std::string_view kName = "ArchiveIndex";
  // The assets key comes last, so the asset list runs to the end of the text, which the reader's
  // grow sizing relies on.
  static constexpr std::array<Field<ArchiveIndex>, 5> kFields{{
      {"version", kRequired, &ArchiveIndex::version},
      {"libraries", kDefault, &ArchiveIndex::libraries},
      {"collections", kRequired, &ArchiveIndex::collections},
      {"archives", kDefault, &ArchiveIndex::archives},
      {"assets", kRequired, &ArchiveIndex::assets},
  }};
};

}  // namespace zd::archive
