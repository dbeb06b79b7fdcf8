/*
 * Describes one path: stat metadata first, then the kind from the reported name, the size check,
 * and only then header reads for image size and audio or video duration. Stat, file-type and size
 * failures end the call with an error text, while a header that cannot be read only leaves its
 * field empty.
 */
#include "media/media_info.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/system_error.h"
#include "base/utf8.h"
#include "media/durations.h"
#include "media/file_names.h"
#include "media/header_bytes.h"
#include "media/image_size.h"
#include "media/media_kind.h"
#include "util/file_extension.h"

namespace zd::media {
namespace {

std::optional<double> video_duration(const std::filesystem::path& path) {
  const auto file = open_for_headers(path);
  struct stat status;
  // The box walk is bounded by the size fstat gives for the descriptor actually opened, not by the
  // earlier stat of the path.
  if (!file.valid() || ::fstat(file.get(), &status) != 0) return std::nullopt;
  return mp4_duration(file.get(), 0, static_cast<std::uint64_t>(status.st_size));
}

}  // namespace

Result<MediaInfo> read_media_info(const std::filesystem::path& path) {
  MediaInfo info;
  info.filename = inspected_file_name(path);
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return fail(system_error_text(errno));
  if (!S_ISREG(status.st_mode)) return fail(std::string(kNotAFileText));
  info.media_kind = kind_from_extension(info.filename);
  info.byte_size = static_cast<std::uint64_t>(status.st_size);
  // Oversized files are refused here, before any header is opened.
  if (auto within = check_size_limit(info.media_kind, info.byte_size); !within) return fail(within.error());

  const std::string extension = lowercase_extension(path);
  if (!extension.empty()) {
    if (const auto size = image_size(path, extension)) {
      info.width = size->width;
      info.height = size->height;
    }
  }
  // Only a "wav" extension gets a duration, so RIFF bytes in a file named .mp3 stay without one.
  if (info.media_kind == kAudio && extension == "wav") {
    info.duration_seconds = wav_duration(path);
  } else if (info.media_kind == kVideo) {
    info.duration_seconds = video_duration(path);
  }
  info.local_path = utf8_lossy(path.native());
  return info;
}

}  // namespace zd::media
