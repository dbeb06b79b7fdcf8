/*
 * Writes a LocationFile as pretty JSON in field order. Every key's text comes from
 * location_format, so what is written is what the reader looks for.
 */
#include "archive/location_format.h"
#include "archive/locations.h"
#include "json/json_writer.h"

namespace zd::archive {

using namespace location_format;

std::string serialize_locations(const LocationFile& file) {
  json::JsonWriter writer(json::Layout::kPretty);
  writer.begin_object();
  writer.key(kFileKeys[kVersion].key);
  writer.unsigned_integer(file.version);
  writer.key(kFileKeys[kScanIntervalHours].key);
  writer.unsigned_integer(file.scan_interval_hours);
  writer.key(kFileKeys[kLocations].key);
  writer.begin_array();
  for (const StorageLocation& location : file.locations) {
    writer.begin_object();
    writer.key(kLocationKeys[kId].key);
    writer.string(location.id);
    writer.key(kLocationKeys[kLabel].key);
    writer.string(location.label);
    writer.key(kLocationKeys[kPath].key);
    writer.string(location.path);
    // volumeName is left out when there is none rather than written as null; the reader then
    // leaves it none.
    if (location.volume_name) {
      writer.key(kLocationKeys[kVolumeName].key);
      writer.string(*location.volume_name);
    }
    writer.key(kLocationKeys[kAddedAt].key);
    writer.string(location.added_at);
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
  return writer.take();
}

}  // namespace zd::archive
