/*
 * Turns transfer text into a Manifest with a streaming JsonReader. read_manifest walks the top
 * object by the key indexes from transfer_format and reads each element of the files list into a
 * new entry appended to files, which read_manifest_file then fills. Any reader failure, or text
 * left after the object, becomes the single not-a-transfer text.
 */
#include "phone_import/manifest.h"
#include "phone_import/transfer_format.h"

namespace zd {
namespace {

using json::JsonReader;
using namespace transfer_format;

Status read_manifest_file(JsonReader& reader, ManifestFile& file) {
  return reader.read_object(kManifestFileName, kManifestFileKeys, [&](std::size_t field) -> Status {
    switch (field) {
      case kNameField:
        return reader.read_string(file.name);
      case kSizeField: {
        // A null size is consumed and leaves size empty; any other value must be an unsigned
        // 64-bit integer.
        auto is_null = reader.read_null();
        if (!is_null) return std::unexpected(std::move(is_null.error()));
        if (*is_null) return {};
        json::FoundValue found;
        if (auto read = reader.read_integer(json::kU64, found); !read) return read;
        file.size = found.unsigned_value;
        return {};
      }
      default:
        return reader.read_string(file.fingerprint);
    }
  });
}

Status read_manifest(JsonReader& reader, Manifest& manifest) {
  return reader.read_object(kManifestName, kManifestKeys, [&](std::size_t field) -> Status {
    switch (field) {
      case kVersionField: {
        json::FoundValue found;
        if (auto read = reader.read_integer(json::kU32, found); !read) return read;
        manifest.version = static_cast<std::uint32_t>(found.unsigned_value);
        return {};
      }
      case kKeyField:
        return reader.read_string(manifest.key);
      default:
        return reader.read_list([&] { return read_manifest_file(reader, manifest.files.emplace_back()); });
    }
  });
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view text) {
  JsonReader reader(text);
  Manifest manifest;
  // finish runs only after the object was read, and it refuses anything but white space after it.
  if (!read_manifest(reader, manifest) || !reader.finish()) return fail(std::string(kNotATransferText));
  return manifest;
}

}  // namespace zd
