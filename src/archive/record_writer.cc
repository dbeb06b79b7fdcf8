#include "archive/record_writer.h"

#include <variant>

#include "archive/record_format.h"

namespace zd::archive {
namespace {

using json::JsonWriter;

template <class Record>
void write_record(JsonWriter& writer, const Record& record);

void write_value(JsonWriter& writer, const std::string& text) { writer.string(text); }
void write_value(JsonWriter& writer, const SharedText& text) { writer.string(text.view()); }
void write_value(JsonWriter& writer, bool flag) { writer.boolean(flag); }
void write_value(JsonWriter& writer, std::uint8_t number) { writer.unsigned_integer(number); }
void write_value(JsonWriter& writer, std::uint32_t number) { writer.unsigned_integer(number); }
void write_value(JsonWriter& writer, std::uint64_t number) { writer.unsigned_integer(number); }
void write_value(JsonWriter& writer, std::int32_t number) { writer.integer(number); }
void write_value(JsonWriter& writer, const LastScan& scan) { write_record(writer, scan); }
void write_value(JsonWriter& writer, const MetaField& field) { write_record(writer, field); }
void write_value(JsonWriter& writer, const Library& library) { write_record(writer, library); }
void write_value(JsonWriter& writer, const Collection& collection) { write_record(writer, collection); }
void write_value(JsonWriter& writer, const Archive& archive) { write_record(writer, archive); }
void write_value(JsonWriter& writer, const Asset& asset) { write_record(writer, asset); }

template <class Element>
void write_value(JsonWriter& writer, const std::vector<Element>& list) {
  writer.begin_array();
  for (const Element& element : list) write_value(writer, element);
  writer.end_array();
}

template <class Record, class Value>
void write_field(JsonWriter& writer, const Field<Record>& field, const Value& value) {
  writer.key(field.key);
  write_value(writer, value);
}

template <class Record, class Element>
void write_field(JsonWriter& writer, const Field<Record>& field, const std::vector<Element>& list) {
  if (field.write_rule == WriteRule::kLeftOutWhenEmpty && list.empty()) return;
  writer.key(field.key);
  write_value(writer, list);
}

template <class Record, class Value>
void write_field(JsonWriter& writer, const Field<Record>& field, const std::optional<Value>& value) {
  if (!value) {
    if (field.write_rule == WriteRule::kNullWhenAbsent) {
      writer.key(field.key);
      writer.null();
    }
    return;
  }
  if constexpr (std::is_same_v<Value, double>) {
    write_duration_seconds(writer, *value);
  } else {
    writer.key(field.key);
    write_value(writer, *value);
  }
}

template <class Record>
void write_record(JsonWriter& writer, const Record& record) {
  writer.begin_object();
  for (const Field<Record>& field : RecordFormat<Record>::kFields) {
    std::visit([&](auto member) { write_field(writer, field, record.*member); }, field.member);
  }
  writer.end_object();
}

// Enough room for the whole text in most catalogues: the thumbnails dominate.
std::size_t estimated_size(const ArchiveIndex& index) {
  std::size_t bytes = 4096 + 1024 * (index.libraries.size() + index.collections.size() + index.archives.size());
  for (const Asset& asset : index.assets) bytes += 2048 + (asset.thumbnail_data_url ? asset.thumbnail_data_url->size() : 0);
  return bytes;
}

template <class Value>
std::string compact(const Value& value) {
  JsonWriter writer(json::Layout::kCompact);
  write_value(writer, value);
  return writer.take();
}

}  // namespace

void write_library(JsonWriter& writer, const Library& library) { write_record(writer, library); }
void write_collection(JsonWriter& writer, const Collection& collection) { write_record(writer, collection); }
void write_archive(JsonWriter& writer, const Archive& archive) { write_record(writer, archive); }
void write_asset(JsonWriter& writer, const Asset& asset) { write_record(writer, asset); }
void write_index(JsonWriter& writer, const ArchiveIndex& index) { write_record(writer, index); }

void write_duration_seconds(JsonWriter& writer, double seconds) {
  writer.key(kDurationSecondsKey);
  writer.number(seconds);
}

std::string serialize_index(const ArchiveIndex& index) {
  JsonWriter writer(json::Layout::kPretty);
  writer.reserve(estimated_size(index));
  write_index(writer, index);
  return writer.take();
}

void serialize_index_into(const ArchiveIndex& index, const std::function<void(std::string_view)>& drain) {
  constexpr std::size_t kPieceBytes = 1 << 20;
  JsonWriter writer(json::Layout::kPretty);
  writer.drain_into(drain, kPieceBytes);
  write_index(writer, index);
  writer.flush();
}

std::string answer_json(const Library& library) { return compact(library); }
std::string answer_json(const Collection& collection) { return compact(collection); }
std::string answer_json(const Archive& archive) { return compact(archive); }
std::string answer_json(const Asset& asset) { return compact(asset); }
std::string answer_json(const ArchiveIndex& index) {
  JsonWriter writer(json::Layout::kCompact);
  writer.reserve(estimated_size(index));
  write_index(writer, index);
  return writer.take();
}
std::string answer_json(std::span<const Asset> assets) {
  JsonWriter writer(json::Layout::kCompact);
  writer.begin_array();
  for (const Asset& asset : assets) write_asset(writer, asset);
  writer.end_array();
  return writer.take();
}

}  // namespace zd::archive
