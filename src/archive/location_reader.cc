/*
 * Parses locations.json text into a LocationFile through the JSON reader's record callback. The
 * reader finds each key, or each position when a record comes as an array, and calls back with
 * that field's index, and the matching case reads into the member. A field absent from the text
 * keeps the LocationFile's default. The result stands only if finish() succeeds after the record.
 */
#include "archive/location_format.h"
#include "archive/locations.h"

namespace zd::archive {
namespace {

using json::JsonReader;
using namespace location_format;

template <class Integer>
Status read_integer(JsonReader& reader, const json::IntegerType& type, Integer& number) {
  json::FoundValue found;
  if (auto read = reader.read_integer(type, found); !read) return read;
  // The narrowing cast is sound because `type` has already checked the range: the tests show 256
  // refused as u8 and -1 as u32.
  number = static_cast<Integer>(found.unsigned_value);
  return {};
}

Status read_optional_text(JsonReader& reader, std::optional<std::string>& text) {
  auto is_null = reader.read_null();
  if (!is_null) return std::unexpected(std::move(is_null.error()));
  // An explicit null clears the name, so null and an absent key both leave no volume name.
  if (*is_null) {
    text.reset();
    return {};
  }
  return reader.read_string(text.emplace());
}

Status read_location(JsonReader& reader, StorageLocation& location) {
  return reader.read_record(kStorageLocationName, kLocationKeys, [&](std::size_t field) -> Status {
    switch (field) {
      case kId:
        return reader.read_string(location.id);
      case kLabel:
        return reader.read_string(location.label);
      case kPath:
        return reader.read_string(location.path);
      case kVolumeName:
        return read_optional_text(reader, location.volume_name);
      // Only kAddedAt is left of the five indices, so default reads it.
      default:
        return reader.read_string(location.added_at);
    }
  });
}

}  // namespace

Result<LocationFile> parse_locations(std::string_view text) {
  JsonReader reader(text);
  LocationFile file;
  auto read = reader.read_record(kLocationFileName, kFileKeys, [&](std::size_t field) -> Status {
    switch (field) {
      case kVersion:
        return read_integer(reader, json::kU8, file.version);
      case kScanIntervalHours:
        return read_integer(reader, json::kU32, file.scan_interval_hours);
      default:
        file.locations.clear();
        // Each element is appended before it is read, so a failing element leaves a partial entry
        // behind; the whole result is then discarded by the failure below.
        return reader.read_list([&] { return read_location(reader, file.locations.emplace_back()); });
    }
  });
  if (!read) return fail(std::move(read.error()));
  if (auto end = reader.finish(); !end) return fail(std::move(end.error()));
  return file;
}

}  // namespace zd::archive
