/*
 * Reads receipt JSON text in two streaming passes with the strict JsonReader. read_receipt_shape()
 * checks that the whole text parses, and learns whether "kind" matches and "files" is an array.
 * for_each_listed_file() then walks "files", handing each element's path and sha256 to a visitor.
 * Both passes go through read_receipt_object(), which caps the keys per object.
 */
#include "backup/receipt_reader.h"

namespace zd::backup {
namespace {

using json::FoundValue;
using json::JsonReader;

// A string member's text; any other value reads as the empty text.
Status read_text_or_empty(JsonReader& reader, std::string& out) {
  FoundValue found;
  std::string scratch;
  // Any value is consumed, so that a non-string leaves an empty text rather than an error.
  if (auto value = reader.read_any(found, scratch); !value) return value;
  out = found.kind == FoundValue::Kind::kString ? std::string(found.text) : std::string();
  return {};
}

}  // namespace

Result<ReceiptShape> read_receipt_shape(std::string_view text) {
  JsonReader reader(text);
  ReceiptShape shape;
  // A top-level value that is not an object is skipped rather than refused. Its shape stays all
  // false, so only text that does not parse is the damaged receipt.
  if (reader.next_opens('{')) {
    bool kind_matches = false;
    auto read = read_receipt_object(reader, [&](std::string_view key) -> Status {
      if (key == "kind") {
        FoundValue found;
        std::string scratch;
        if (auto value = reader.read_any(found, scratch); !value) return value;
        // When "kind" appears more than once, its last value decides.
        kind_matches = found.kind == FoundValue::Kind::kString && found.text == kReceiptKind;
        return {};
      }
      // The array's elements are skipped here; the second pass reads them.
      if (key == "files") shape.lists_files = reader.next_opens('[');
      return reader.skip_value();
    });
    if (!read) return fail(std::string(kDamagedReceiptText));
    shape.is_backup = kind_matches;
  } else if (!reader.skip_value()) {
    return fail(std::string(kDamagedReceiptText));
  }
  if (!reader.finish()) return fail(std::string(kDamagedReceiptText));
  return shape;
}

Status for_each_listed_file(std::string_view text, const ListedFileVisitor& visit) {
  JsonReader reader(text);
  std::string listed;
  std::string expected;
  bool visit_failed = false;
  auto read = read_receipt_object(reader, [&](std::string_view key) -> Status {
    if (key != "files") return reader.skip_value();
    return reader.read_list([&]() -> Status {
      listed.clear();
      expected.clear();
      if (reader.next_opens('{')) {
        auto member_read = read_receipt_object(reader, [&](std::string_view member) -> Status {
          if (member == "path") return read_text_or_empty(reader, listed);
          if (member == "sha256") return read_text_or_empty(reader, expected);
          return reader.skip_value();
        });
        if (!member_read) return member_read;
      } else if (auto skipped = reader.skip_value(); !skipped) {
        return skipped;
      }
      // The visitor is called for every element, non-objects included, with whatever texts were
      // read (empty when absent).
      auto visited = visit(listed, expected);
      // Marks a visitor failure so that its own text is kept, while a failure of the reader is
      // replaced by the damaged receipt's text.
      visit_failed = !visited;
      return visited;
    });
  });
  if (!read && !visit_failed) return fail(std::string(kDamagedReceiptText));
  return read;
}

}  // namespace zd::backup
