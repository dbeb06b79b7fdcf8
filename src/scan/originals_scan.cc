#include "scan/originals_scan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <mutex>
#include <system_error>

#include "archive/index_file.h"
#include "base/ascii.h"
#include "base/file_descriptor.h"
#include "base/utf8.h"
#include "json/json_writer.h"
#include "util/file_digest.h"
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

// Opened once without waiting (a FIFO put in the file's place never blocks the scan) and hashed only when that
// very descriptor is a regular file.
enum class Opened { kRegular, kNotRegular, kUnreadable };

Opened open_source(const fs::path& path, FileDescriptor& file) {
  file = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return names_regular_file(path) ? Opened::kUnreadable : Opened::kNotRegular;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Opened::kUnreadable;
  if (!S_ISREG(info.st_mode)) return Opened::kNotRegular;
  // Reads of a regular file do not wait; the flag only had to keep the open from waiting.
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  return Opened::kRegular;
}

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
  FileDescriptor file;
  switch (open_source(source_path, file)) {
    case Opened::kUnreadable:
      return kMissing;
    case Opened::kRegular: {
      const auto digest = sha256_descriptor(file.get());
      if (!digest) return kMissing;
      return digest->sha256_hex == ascii_lower(sha256) && digest->byte_count == byte_size ? kMatch : kChanged;
    }
    case Opened::kNotRegular:
      break;
  }
  const auto volume = volume_folder(source_path);
  return volume && !is_folder(*volume) ? kDriveOffline : kMissing;
}

Result<std::vector<archive::Asset>> scan_originals(const fs::path& root, std::string_view archive_id,
                                                   EventSink& events) {
  std::lock_guard lock(archive::INDEX_LOCK);
  auto index = archive::load_index(root);
  if (!index) return fail(std::move(index.error()));

  std::vector<archive::Asset*> selected;
  for (archive::Asset& asset : index->assets) {
    if (!asset.source_path || trim_unicode_space(*asset.source_path).empty()) continue;
    if (!archive_id.empty() && asset.archive_id != archive_id) continue;
    selected.push_back(&asset);
  }
  const auto total = static_cast<std::uint32_t>(selected.size());
  const std::string checked_at = now_iso();
  std::vector<archive::Asset> answer;
  for (std::uint32_t i = 0; i < total; ++i) {
    archive::Asset& asset = *selected[i];
    const std::string_view status = source_status(fs::path(*asset.source_path), asset.sha256, asset.byte_size);
    emit_scan_progress(events, {asset.id, asset.filename, status, i + 1, total});
    asset.last_scan = archive::LastScan{checked_at, std::string(status)};
    if (status == kChanged || status == kMissing) answer.push_back(asset);
  }
  if (auto saved = archive::save_index(root, *index); !saved) return fail(std::move(saved.error()));
  return answer;
}

}  // namespace zd::scan
