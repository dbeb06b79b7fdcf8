/*
 * Turns a BackupReceipt into receipt.json's text, writing keys by hand in alphabetical order and
 * each file as a path-and-digest object in list order.
 */
#include "backup/backup_receipt.h"

#include "backup/backup_format.h"
#include "json/json_writer.h"

namespace zd::backup {

std::string serialize_receipt(const BackupReceipt& receipt) {
  json::JsonWriter writer(json::Layout::kPretty);
  writer.begin_object();
  writer.key("collectionName");
  // A missing collection name is written as null, so the key is always present.
  if (receipt.collection_name) {
    writer.string(*receipt.collection_name);
  } else {
    writer.null();
  }
  writer.key("createdAt");
  writer.string(receipt.created_at);
  writer.key("files");
  writer.begin_array();
  for (const BackupFile& file : receipt.files) {
    writer.begin_object();
    writer.key("path");
    writer.string(file.path);
    writer.key("sha256");
    writer.string(file.sha256);
    writer.end_object();
  }
  writer.end_array();
  // Placed after "files" to keep the keys in sorted order.
  writer.key("kind");
  writer.string(kReceiptKind);
  writer.key("version");
  writer.integer(kReceiptVersion);
  writer.end_object();
  return writer.take();
}

}  // namespace zd::backup
