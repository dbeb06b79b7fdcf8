#pragma once

#include <filesystem>
#include <string>

namespace zd::testing {

// A 2-second 320x240 test-pattern video made with ffmpeg; false when ffmpeg is missing or fails.
bool make_test_clip(const std::filesystem::path& path);
// A one-page PDF of 200x100 points showing a red rectangle.
std::string one_page_pdf();
// A short RTF document.
std::string short_rtf();

}  // namespace zd::testing
