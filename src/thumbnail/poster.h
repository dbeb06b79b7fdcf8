#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include "office/office_profile.h"
#include "process/child_process.h"

namespace zd {

// The tools that render posters, by fixed absolute path, the office suite's settings folder (empty: a new one in
// each run's work folder), and the time one poster may take from start to end, as `clock` tells it. Tests put
// stand-ins in their place, and a clock they drive.
struct PosterTools {
  std::filesystem::path video = "/usr/bin/ffmpegthumbnailer";
  std::filesystem::path pdf = "/usr/bin/pdftoppm";
  std::filesystem::path office = "/usr/bin/soffice";
  std::filesystem::path office_profile = default_office_profile().value_or(std::filesystem::path());
  std::chrono::steady_clock::duration time_limit = std::chrono::seconds(8);
  WaitClock clock = std::chrono::steady_clock::now;
};

// Why there is no poster. kNoPicture: the tools ran and left no usable picture in time, or the kind has no tool.
// kNotRun: nothing was tried, since a tool could not be started (the optional packages are not installed), or
// its work folder or the office suite's settings folder could not be had in time.
enum class NoPoster { kNoPicture, kNotRun };

// A thumbnail JPEG rendered by the poster tool of the file's media kind: a video frame, the first page of a pdf, or
// the first page of a document (doc, docx, odt, rtf, txt) printed to PDF by the office suite. The tools write into
// a private temporary folder, removed afterwards; the first PNG they leave there is fitted like an image.
std::expected<std::vector<std::uint8_t>, NoPoster> quicklook_poster(const std::filesystem::path& file,
                                                                    std::string_view media_kind,
                                                                    const PosterTools& tools = {});

}  // namespace zd
