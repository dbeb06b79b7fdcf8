#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "backup/backup_format.h"
#include "base/result.h"
#include "json/json_reader.h"

namespace zd::backup {

// What a first reading of a receipt learns: its shape, before any listed file is looked at.
struct ReceiptShape {
  bool is_backup = false;    // an object whose "kind" is the backup kind, byte for byte
  bool lists_files = false;  // and whose "files" is an array
};

// Reads the whole receipt once as a stream, without building a document, so that a text the strict reader refuses
// (not JSON, a byte order mark, an object of more than kMostReceiptKeys keys) is reported before anything else, as
// the damaged receipt.
Result<ReceiptShape> read_receipt_shape(std::string_view text);

// One element of "files": its "path" and "sha256" when it is an object and they are strings, else empty texts.
using ListedFileVisitor = std::function<Status(const std::string& path, const std::string& sha256)>;

// The second reading of a receipt whose shape was read: each element of "files" in order, handed to `visit` as soon
// as it is read; the first failure stops it, with `visit`'s text or, for a listing the strict reader refuses (a
// path of invalid UTF-8 or a lone surrogate), the damaged receipt's.
Status for_each_listed_file(std::string_view text, const ListedFileVisitor& visit);

// One object of a receipt, each key handed to `read_entry` in the text's order; more than kMostReceiptKeys keys
// make the receipt damaged.
template <class ReadEntry>
Status read_receipt_object(json::JsonReader& reader, ReadEntry&& read_entry) {
  std::size_t keys = 0;
  return reader.read_map([&](std::string_view key) -> Status {
    if (++keys > kMostReceiptKeys) return fail(std::string(kDamagedReceiptText));
    return read_entry(key);
  });
}

}  // namespace zd::backup
