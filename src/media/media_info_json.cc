/*
 * Serializes a MediaInfo as one JSON object, keys in field order; media_info_json runs
 * write_media_info on a fresh writer and returns its text.
 */
#include "media/media_info_json.h"

#include "archive/record_writer.h"

namespace zd::media {

void write_media_info(json::JsonWriter& writer, const MediaInfo& info) {
  writer.begin_object();
  writer.key("filename");
  writer.string(info.filename);
  writer.key("byteSize");
  writer.unsigned_integer(info.byte_size);
  writer.key("mediaKind");
  writer.string(info.media_kind);
  writer.key("mimeType");
  writer.string(info.mime_type);
  if (info.width) {
    writer.key("width");
    writer.unsigned_integer(*info.width);
  }
  if (info.height) {
    writer.key("height");
    writer.unsigned_integer(*info.height);
  }
  // No key is written before this call, so the archive helper writes the key as well; a present
  // NaN still gets written.
  if (info.duration_seconds) archive::write_duration_seconds(writer, *info.duration_seconds);
  writer.key("localPath");
  writer.string(info.local_path);
  writer.end_object();
}

std::string media_info_json(const MediaInfo& info) {
  json::JsonWriter writer;
  write_media_info(writer, info);
  return writer.take();
}

}  // namespace zd::media
