#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_stamp.h"
#include "base/result.h"

namespace zd::backup {

// A receipt of the backup kind as the writer reads it: what a file must be to count as that backup's.
struct ReceiptListing {
  std::vector<std::uint8_t> bytes;
  std::string sha256;  // of `bytes`
  // Each listed path, exactly as listed, with the digest of its first listing in lower case.
  std::map<std::string, std::string, std::less<>> files;

  // Whether a file at `path` with this digest is the one the receipt lists there.
  bool lists(std::string_view path, std::string_view sha256) const;
};

// The receipt.json in the open folder `folder`: none when there is none, a refusal naming it when it is there but
// not a readable receipt of the backup kind.
Result<std::optional<ReceiptListing>> read_receipt_listing(int folder);

// The plain file `name` in the open folder `folder` as it was hashed: its SHA-256 within the byte limit of the
// backup entry at `relative`, and which file that was; none when it is no such file or cannot be read.
struct EntryDigest {
  std::string sha256;
  FileStamp stamp;
};
std::optional<EntryDigest> digest_of_entry(int folder, const std::string& name, std::string_view relative);

// Refuses a chosen folder (open as `folder`) whose index.json or receipt.json is not an earlier backup's, as a web
// site or a documents folder may hold them: an index.json counts only when the receipt there lists it with its
// SHA-256, and a receipt only beside such an index.json.
Status check_earlier_backup(int folder);

}  // namespace zd::backup
