#include "scan/originals_scan.h"

#include <sys/stat.h>

#include <map>
#include <system_error>

#include "archive/index_edit.h"
#include "archive/index_file.h"
#include "base/ascii.h"
#include "base/utf8.h"
#include "json/json_writer.h"
#include "util/file_digest.h"
#include "util/read_file.h"
#include "util/timestamp.h"
#include "util/volume_name.h"

namespace zd::scan {
namespace {

namespace fs = std::filesystem;

bool names_regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// What the scan looks at of a selected asset, copied out of the catalogue so that no lock is held while it hashes.
struct Selected {
  std::string id;
  std::string filename;
  std::string source_path;
  std::string sha256;
  std::uint64_t byte_size = 0;
  std::string_view status;  // once scanned
};

}  // namespace

void emit_scan_progress(EventSink& events, const ScanProgress& progress) {
  json::JsonWriter payload;
  payload.begin_object();
  payload.key("assetId");
  payload.string(progress.asset_id);
  payload.key("filename");
  payload.string(progress.filename);
  payload.key("status");
  payload.string(progress.status);
  payload.key("checked");
  payload.unsigned_integer(progress.checked);
  payload.key("total");
  payload.unsigned_integer(progress.total);
  payload.end_object();
  events.emit(kScanEvent, payload.take());
}

std::string_view source_status(const fs::path& source_path, std::string_view sha256, std::uint64_t byte_size) {
  // Opened once without waiting (a FIFO put in the file's place never blocks the scan) and judged by that very
  // descriptor: only a regular file of the sealed length is hashed.
  if (const auto file = open_regular_file(source_path, FinalLink::kFollow)) {
    struct stat info {};
    if (::fstat(file->get(), &info) != 0) return kMissing;
    if (static_cast<std::uint64_t>(info.st_size) != byte_size) return kChanged;
    const auto digest = sha256_descriptor(file->get());
    if (!digest) return kMissing;
    return digest->sha256_hex == ascii_lower(sha256) && digest->byte_count == byte_size ? kMatch : kChanged;
  }
  if (names_regular_file(source_path)) return kMissing;  // there, but unreadable
  const auto volume = volume_folder(source_path);
  return volume && !is_folder(*volume) ? kDriveOffline : kMissing;
}

Result<std::vector<archive::Asset>> scan_originals(const fs::path& root, std::string_view archive_id,
                                                   EventSink& events) {
  std::vector<Selected> selected;
  {
    const auto index = archive::snapshot_index(root);
    if (!index) return fail(index.error());
    for (const archive::Asset& asset : index->assets) {
      if (!asset.source_path || trim_unicode_space(*asset.source_path).empty()) continue;
      if (!archive_id.empty() && asset.archive_id != archive_id) continue;
      selected.push_back({asset.id, asset.filename, *asset.source_path, asset.sha256, asset.byte_size, {}});
    }
  }
  // Hashed without INDEX_LOCK: a large or slow source holds up no other catalogue command.
  const auto total = static_cast<std::uint32_t>(selected.size());
  const std::string checked_at = now_iso();
  std::map<std::string_view, const Selected*> scanned;
  for (std::uint32_t i = 0; i < total; ++i) {
    Selected& asset = selected[i];
    asset.status = source_status(fs::path(asset.source_path), asset.sha256, asset.byte_size);
    emit_scan_progress(events, {asset.id, asset.filename, asset.status, i + 1, total});
    scanned.emplace(asset.id, &asset);
  }

  // Recorded on the assets that are still there and still name the source that was scanned.
  using Answer = archive::Edited<std::vector<archive::Asset>>;
  return archive::edit_index(root, [&](archive::ArchiveIndex& index) -> Result<Answer> {
    std::vector<archive::Asset> answer;
    for (archive::Asset& asset : index.assets) {
      const auto found = scanned.find(asset.id);
      if (found == scanned.end() || asset.source_path != found->second->source_path) continue;
      const std::string_view status = found->second->status;
      asset.last_scan = archive::LastScan{checked_at, std::string(status)};
      if (status == kChanged || status == kMissing) answer.push_back(asset);
    }
    return Answer{std::move(answer)};
  });
}

}  // namespace zd::scan
