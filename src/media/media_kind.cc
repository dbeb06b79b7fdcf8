/*
 * Maps a file name to one of five kinds through a fixed extension table, and holds each kind to a
 * byte limit with a refusal text chosen by kind.
 */
#include "media/media_kind.h"

#include <array>
#include <utility>

#include "base/ascii.h"

namespace zd::media {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kKindByExtension = {{
    {"mp4", kVideo},  {"mov", kVideo},  {"m4v", kVideo},  {"mkv", kVideo},  {"avi", kVideo},  {"webm", kVideo},
    {"mp3", kAudio},  {"wav", kAudio},  {"m4a", kAudio},  {"aac", kAudio},  {"ogg", kAudio},  {"aif", kAudio},
    {"flac", kAudio}, {"aiff", kAudio}, {"jpg", kImage},  {"png", kImage},  {"gif", kImage},  {"tif", kImage},
    {"bmp", kImage},  {"jpeg", kImage}, {"webp", kImage}, {"tiff", kImage}, {"heic", kImage}, {"pdf", kPdf},
}};

}  // namespace

std::string_view kind_from_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
  // Only three- and four-character extensions are in the table, so the length test rejects others
  // before lowering; "archive.tar.gz" gives "gz", two characters, hence "document".
  if (extension.size() < 3 || extension.size() > 4) return kDocument;
  const std::string lower = ascii_lower(extension);
  for (const auto& [known, kind] : kKindByExtension) {
    if (known == lower) return kind;
  }
  return kDocument;
}

std::uint64_t size_limit_for_kind(std::string_view kind) { return kind == kAudio ? kAudioSizeLimit : kFileSizeLimit; }

// Kinds are compared exactly, so "Video" or "AUDIO" get the 2 GiB limit and the generic text.
Status check_size_limit(std::string_view kind, std::uint64_t size) {
  if (size <= size_limit_for_kind(kind)) return {};
  if (kind == kAudio) return fail(std::string(kAudioTooLargeText));
  if (kind == kVideo) return fail(std::string(kVideoTooLargeText));
  return fail(std::string(kFileTooLargeText));
}

}  // namespace zd::media
