/*
 * Picks the Content-Type of a served file from a fixed table keyed by lower-cased extension.
 * player_mime_type goes by the extension alone. served_mime_type also needs the entry's media kind
 * to equal the asset's, and for an entry with a signature, the file's first bytes must carry it at
 * its offset. In every other case both fall back to the generic byte-stream type.
 */
#include "playback/mime_type.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/ascii.h"
#include "base/utf8.h"
#include "media/media_kind.h"

namespace zd {
namespace {

// A type the player sends, the media kind it belongs to, and the bytes a file of that type carries at `at`, when
// the type has a signature.
struct ServedType {
  std::string_view extension;
  std::string_view type;
  std::string_view kind;
  // An empty signature means the type is taken on its extension alone; `at` is the signature's
  // offset, nonzero only for the webp entry.
  std::string_view signature = {};
  std::size_t at = 0;
};

constexpr std::array<ServedType, 21> kTypes{{
    {"mp4", "video/mp4", media::kVideo},
    {"m4v", "video/mp4", media::kVideo},
    {"mov", "video/quicktime", media::kVideo},
    {"qt", "video/quicktime", media::kVideo},
    {"webm", "video/webm", media::kVideo},
    {"mp3", "audio/mpeg", media::kAudio},
    {"m4a", "audio/mp4", media::kAudio},
    {"aac", "audio/mp4", media::kAudio},
    {"wav", "audio/wav", media::kAudio},
    {"jpg", "image/jpeg", media::kImage, "\xFF\xD8\xFF"},
    {"jpeg", "image/jpeg", media::kImage, "\xFF\xD8\xFF"},
    {"png", "image/png", media::kImage, "\x89PNG\r\n\x1A\n"},
    {"gif", "image/gif", media::kImage, "GIF8"},
    {"webp", "image/webp", media::kImage, "WEBP", 8},
    {"pdf", "application/pdf", media::kPdf, "%PDF-"},
    {"htm", "text/html; charset=utf-8", media::kDocument},
    {"html", "text/html; charset=utf-8", media::kDocument},
    {"txt", "text/plain; charset=utf-8", media::kDocument},
    {"text", "text/plain; charset=utf-8", media::kDocument},
    {"md", "text/plain; charset=utf-8", media::kDocument},
    {"csv", "text/plain; charset=utf-8", media::kDocument},
}};

constexpr std::string_view kUnknown = "application/octet-stream";

const ServedType* type_of(const std::filesystem::path& file) {
  const std::string name = file.filename().native();
  // A name that is not valid UTF-8 gets no type, even with a known extension.
  if (!is_valid_utf8(name)) return nullptr;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  // Only the text after the last dot counts: "a.tar.MP4" yields "mp4", while "a." yields an empty
  // extension that matches no entry.
  const std::string extension = ascii_lower(std::string_view(name).substr(dot + 1));
  const auto* found = std::ranges::find(kTypes, extension, &ServedType::extension);
  return found == kTypes.end() ? nullptr : found;
}

bool carries_signature(const ServedType& type, std::span<const std::uint8_t> first_bytes) {
  if (type.signature.empty()) return true;
  // Too few bytes to hold the signature at its offset fail the check: the webp entry needs 8 + 4 =
  // 12 bytes, so an 11-byte file is not served as webp.
  if (first_bytes.size() < type.at + type.signature.size()) return false;
  return std::ranges::equal(first_bytes.subspan(type.at, type.signature.size()), type.signature,
                            [](std::uint8_t byte, char expected) { return byte == static_cast<std::uint8_t>(expected); });
}

}  // namespace

std::string_view player_mime_type(const std::filesystem::path& file) {
  const ServedType* type = type_of(file);
  return type == nullptr ? kUnknown : type->type;
}

std::string_view served_mime_type(const std::filesystem::path& file, std::string_view media_kind,
                                  std::span<const std::uint8_t> first_bytes) {
  const ServedType* type = type_of(file);
  // A type of another kind is refused even when its signature matches.
  if (type == nullptr || type->kind != media_kind || !carries_signature(*type, first_bytes)) return kUnknown;
  return type->type;
}

}  // namespace zd
