#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zd::backup {

// What a first reading of a receipt learns: its shape, before any listed file is looked at.
struct ReceiptShape {
  bool is_backup = false;    // an object whose "kind" is the backup kind, byte for byte
  bool lists_files = false;  // and whose "files" is an array
};

// Reads the whole receipt once as a stream, without building a document, so that a text that is not JSON is
// reported (with the JSON reader's text) before anything else.
Result<ReceiptShape> read_receipt_shape(std::string_view text);

// One element of "files": its "path" and "sha256" when it is an object and they are strings, else empty texts.
using ListedFileVisitor = std::function<Status(const std::string& path, const std::string& sha256)>;

// The second reading of a receipt whose shape was read: each element of "files" in order, handed to `visit` as soon
// as it is read; the first failure stops it.
Status for_each_listed_file(std::string_view text, const ListedFileVisitor& visit);

}  // namespace zd::backup
