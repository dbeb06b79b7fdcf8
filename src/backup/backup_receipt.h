#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zd::backup {

// One file of a backup, other than the receipt.
struct BackupFile {
  std::string path;    // relative to the backup folder, "/"-separated
  std::string sha256;  // 64 lowercase hex digits
};

// receipt.json: names the folder as a backup and lists its files in the order they were written.
struct BackupReceipt {
  std::optional<std::string> collection_name;
  std::string created_at;
  std::vector<BackupFile> files;
};

// The bytes of receipt.json: pretty JSON, keys in sorted order, no line break at the end.
std::string serialize_receipt(const BackupReceipt& receipt);

}  // namespace zd::backup
