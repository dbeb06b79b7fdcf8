#include "playback/mime_type.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"

namespace zd {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kTypes{{
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"mov", "video/quicktime"},
    {"qt", "video/quicktime"},
    {"webm", "video/webm"},
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"aac", "audio/mp4"},
    {"wav", "audio/wav"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"pdf", "application/pdf"},
    {"htm", "text/html; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"text", "text/plain; charset=utf-8"},
    {"md", "text/plain; charset=utf-8"},
    {"csv", "text/plain; charset=utf-8"},
}};

constexpr std::string_view kUnknown = "application/octet-stream";

}  // namespace

std::string_view player_mime_type(const std::filesystem::path& file) {
  const std::string name = file.filename().native();
  if (!is_valid_utf8(name)) return kUnknown;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return kUnknown;
  const std::string extension = ascii_lower(std::string_view(name).substr(dot + 1));
  const auto* found = std::ranges::find(kTypes, extension, &std::pair<std::string_view, std::string_view>::first);
  return found == kTypes.end() ? kUnknown : found->second;
}

}  // namespace zd
