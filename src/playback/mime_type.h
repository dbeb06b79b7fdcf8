#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace zd {

// The Content-Type the player sends for a file, by the text after the last dot of its name (ASCII case ignored);
// "application/octet-stream" for any other extension, none, or a name that is not valid UTF-8.
std::string_view player_mime_type(const std::filesystem::path& file);

// How many first bytes of a file `served_mime_type` looks at.
inline constexpr std::size_t kSignatureBytes = 12;

// The Content-Type the player sends for a file served as an asset of `media_kind`: the type by its extension when
// that type is one of the kind's, and the file's first bytes carry the type's signature where it has one (PDF and
// the pictures); "application/octet-stream" otherwise. So an HTML file is never served for a "pdf", nor a page
// named .pdf as a PDF.
std::string_view served_mime_type(const std::filesystem::path& file, std::string_view media_kind,
                                  std::span<const std::uint8_t> first_bytes);

}  // namespace zd
