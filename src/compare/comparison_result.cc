/*
 * Serializes a ComparisonResult by hand into one JSON object with JsonWriter, each field under a
 * camelCase key in the struct's order. Those names and that order are what the pages receive.
 */
#include "compare/comparison_result.h"

#include "json/json_writer.h"

namespace zd {

std::string comparison_result_json(const ComparisonResult& result) {
  json::JsonWriter writer;
  writer.begin_object();
  writer.key("match");
  writer.boolean(result.match);
  writer.key("expected");
  writer.string(result.expected);
  writer.key("actual");
  writer.string(result.actual);
  writer.key("originalOk");
  writer.boolean(result.original_ok);
  writer.key("originalSha256");
  writer.string(result.original_sha256);
  writer.key("expectedSize");
  writer.unsigned_integer(result.expected_size);
  writer.key("actualSize");
  writer.unsigned_integer(result.actual_size);
  writer.key("firstDiff");
  // firstDiff is always present: a number when a difference was found, null when the files were
  // equal or no search ran.
  if (result.first_diff) {
    writer.unsigned_integer(*result.first_diff);
  } else {
    writer.null();
  }
  writer.key("originalPreview");
  writer.string(result.original_preview);
  writer.key("suspectPreview");
  writer.string(result.suspect_preview);
  writer.key("filename");
  writer.string(result.filename);
  writer.key("suspectName");
  writer.string(result.suspect_name);
  writer.key("mediaKind");
  writer.string(result.media_kind);
  writer.key("mimeType");
  writer.string(result.mime_type);
  writer.key("sealedAt");
  writer.string(result.sealed_at);
  writer.key("sealStatus");
  writer.string(result.seal_status);
  writer.key("note");
  writer.string(result.note);
  writer.end_object();
  return writer.take();
}

}  // namespace zd
