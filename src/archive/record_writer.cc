#include "archive/record_writer.h"

#include <variant>

#include "archive/catalogue_heap.h"
#include "archive/package_dirs.h"
#include "archive/package_thumbnail.h"
#include "archive/record_format.h"
#include "thumbnail_store/thumbnail_data_url.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd::archive {
namespace {

using json::JsonWriter;

// Who reads the record, which decides how a stored thumbnail is written: index.json names its version
// (storedThumbnail), an answer to the pages its address, and a record for anyone else (a backup) carries its data URL
// as before the store, read from the store as the record is written.
struct Form {
  enum class Reader : std::uint8_t { kCatalogue, kPages, kOutside };
  Reader reader;
  const std::filesystem::path* archive_root = nullptr;  // the store's, for kOutside
  PackageFolders* packages = nullptr;                   // where a package keeps its own thumbnail, for kOutside
  // Told the place in the list of each asset written.
  const std::function<void(std::size_t)>* asset_written = nullptr;
};
constexpr Form kCatalogueForm{Form::Reader::kCatalogue};
constexpr Form kPagesForm{Form::Reader::kPages};

template <class Record>
void write_record(JsonWriter& writer, const Record& record, const Form& form);

void write_value(JsonWriter& writer, const std::string& text, const Form&) { writer.string(text); }
void write_value(JsonWriter& writer, const SharedText& text, const Form&) { writer.string(text.view()); }
void write_value(JsonWriter& writer, bool flag, const Form&) { writer.boolean(flag); }
void write_value(JsonWriter& writer, std::uint8_t number, const Form&) { writer.unsigned_integer(number); }
void write_value(JsonWriter& writer, std::uint32_t number, const Form&) { writer.unsigned_integer(number); }
void write_value(JsonWriter& writer, std::uint64_t number, const Form&) { writer.unsigned_integer(number); }
void write_value(JsonWriter& writer, std::int32_t number, const Form&) { writer.integer(number); }
template <class Record>
  requires requires { RecordFormat<Record>::kFields; }
void write_value(JsonWriter& writer, const Record& record, const Form& form) {
  write_record(writer, record, form);
}

template <class Element>
void write_value(JsonWriter& writer, const std::vector<Element>& list, const Form& form) {
  writer.begin_array();
  for (std::size_t at = 0; at < list.size(); ++at) {
    write_value(writer, list[at], form);
    if constexpr (std::is_same_v<Element, Asset>) {
      if (form.asset_written != nullptr) (*form.asset_written)(at);
    }
  }
  writer.end_array();
}

template <class Record, class Value>
void write_field(JsonWriter& writer, const Field<Record>& field, const Value& value, const Form& form) {
  writer.key(field.key);
  write_value(writer, value, form);
}

template <class Record, class Element>
void write_field(JsonWriter& writer, const Field<Record>& field, const std::vector<Element>& list, const Form& form) {
  if (field.write_rule == WriteRule::kLeftOutWhenEmpty && list.empty()) return;
  writer.key(field.key);
  write_value(writer, list, form);
}

template <class Record, class Value>
void write_field(JsonWriter& writer, const Field<Record>& field, const std::optional<Value>& value, const Form& form) {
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
    write_value(writer, *value, form);
  }
}

// The stored thumbnail's bytes, or the package's own copy of them when the store's file is missing or torn.
std::optional<std::vector<std::uint8_t>> outward_thumbnail(const Asset& asset, const Form& form) {
  if (auto jpeg = read_stored_thumbnail(*form.archive_root, asset.id, *asset.stored_thumbnail)) return std::move(*jpeg);
  const auto folder = form.packages->of(asset);
  if (!folder) return std::nullopt;
  return package_thumbnail(*folder, *asset.stored_thumbnail);
}

// thumbnailDataUrl: an inline data URL as it is (one the store could not take yet), else the stored thumbnail in the
// reader's form; null without either, or when neither the store nor the package holds the version named.
void write_thumbnail(JsonWriter& writer, const Asset& asset, const Form& form) {
  if (asset.thumbnail_data_url) return writer.string(asset.thumbnail_data_url->view());
  if (!asset.stored_thumbnail || form.reader == Form::Reader::kCatalogue) return writer.null();
  if (form.reader == Form::Reader::kPages) return writer.string(thumbnail_address(asset.id, *asset.stored_thumbnail));
  const auto jpeg = outward_thumbnail(asset, form);
  if (!jpeg) return writer.null();
  writer.string(jpeg_data_url(*jpeg));
}

template <class Record>
void write_record(JsonWriter& writer, const Record& record, const Form& form) {
  writer.begin_object();
  for (const Field<Record>& field : RecordFormat<Record>::kFields) {
    if (field.write_rule == WriteRule::kCatalogueOnly && form.reader != Form::Reader::kCatalogue) continue;
    if constexpr (std::is_same_v<Record, Asset>) {
      if (field.member == FieldMember<Asset>(&Asset::thumbnail_data_url)) {
        writer.key(field.key);
        write_thumbnail(writer, record, form);
        continue;
      }
    }
    std::visit([&](auto member) { write_field(writer, field, record.*member, form); }, field.member);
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
  write_value(writer, value, kPagesForm);
  return writer.take();
}

}  // namespace

void write_library(JsonWriter& writer, const Library& library) { write_record(writer, library, kPagesForm); }
void write_collection(JsonWriter& writer, const Collection& collection) {
  write_record(writer, collection, kPagesForm);
}
void write_archive(JsonWriter& writer, const Archive& archive) { write_record(writer, archive, kPagesForm); }
void write_asset(JsonWriter& writer, const Asset& asset) { write_record(writer, asset, kPagesForm); }

void write_duration_seconds(JsonWriter& writer, double seconds) {
  writer.key(kDurationSecondsKey);
  writer.number(seconds);
}

std::string serialize_index(const ArchiveIndex& index) {
  JsonWriter writer(json::Layout::kPretty);
  writer.reserve(estimated_size(index));
  write_record(writer, index, kCatalogueForm);
  return writer.take();
}

namespace {

void write_index_into(const ArchiveIndex& index, const Form& form, const std::function<void(std::string_view)>& drain) {
  constexpr std::size_t kPieceBytes = 1 << 20;
  JsonWriter writer(json::Layout::kPretty);
  writer.drain_into(drain, kPieceBytes);
  write_record(writer, index, form);
  writer.flush();
}

}  // namespace

void serialize_index_into(const ArchiveIndex& index, const std::function<void(std::string_view)>& drain) {
  write_index_into(index, kCatalogueForm, drain);
}

void serialize_outward_index_into(const ArchiveIndex& index, const std::filesystem::path& archive_root,
                                  std::span<const Archive> archives,
                                  const std::function<void(std::string_view)>& drain) {
  PackageFolders packages(archive_root, archives);
  write_index_into(index, Form{Form::Reader::kOutside, &archive_root, &packages}, drain);
}

std::string answer_json(const Library& library) { return compact(library); }
std::string answer_json(const Collection& collection) { return compact(collection); }
std::string answer_json(const Archive& archive) { return compact(archive); }
std::string answer_json(const Asset& asset) { return compact(asset); }
std::string answer_json(const ArchiveIndex& index) {
  JsonWriter writer(json::Layout::kCompact);
  writer.reserve(estimated_size(index));
  write_record(writer, index, kPagesForm);
  return writer.take();
}
std::string answer_json(ArchiveIndex&& index) {
  // Given back in steps of megabytes: each step walks the heap's free blocks.
  constexpr std::size_t kStep = 4 << 20;
  JsonWriter writer(json::Layout::kCompact);
  writer.reserve(estimated_size(index));
  std::size_t given_back_at = 0;
  const std::function<void(std::size_t)> let_go = [&](std::size_t at) {
    // Moved out and dropped: an assignment would keep the strings' buffers.
    { const Asset written = std::move(index.assets[at]); }
    if (writer.text().size() - given_back_at < kStep) return;
    give_back_freed_catalogue_memory();
    given_back_at = writer.text().size();
  };
  write_record(writer, index, Form{.reader = Form::Reader::kPages, .asset_written = &let_go});
  give_back_freed_catalogue_memory();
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
