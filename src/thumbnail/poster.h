#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zd {

// The tools that render posters, by fixed absolute path, and the time one poster may take from start to end.
// Tests put stand-ins in their place.
struct PosterTools {
  std::filesystem::path video = "/usr/bin/ffmpegthumbnailer";
  std::filesystem::path pdf = "/usr/bin/pdftoppm";
  std::filesystem::path office = "/usr/bin/soffice";
  std::chrono::steady_clock::duration time_limit = std::chrono::seconds(8);
};

// A thumbnail JPEG rendered by the poster tool of the file's media kind: a video frame, the first page of a pdf, or
// the first page of a document (doc, docx, odt, rtf, txt) printed to PDF by the office suite. The tools write into
// a private temporary folder, removed afterwards; the first PNG they leave there is fitted like an image.
// Nothing for other kinds, or when the tools fail, run out of time or leave no usable picture.
std::optional<std::vector<std::uint8_t>> quicklook_poster(const std::filesystem::path& file,
                                                          std::string_view media_kind, const PosterTools& tools = {});

}  // namespace zd
