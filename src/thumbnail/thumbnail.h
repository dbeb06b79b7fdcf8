#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "thumbnail/poster.h"
#include "thumbnail_store/thumbnail_data_url.h"

namespace zd {

// The thumbnail JPEG of a file; it never fails. An image is fitted (fit_image_to_jpeg), a pdf, document or video
// gets its poster (quicklook_poster), and everything else, or whatever of that fails, the placeholder of its media
// kind. Empty only when even the placeholder cannot be encoded.
std::vector<std::uint8_t> make_thumbnail(const std::filesystem::path& file, std::string_view media_kind,
                                         const PosterTools& tools = {});

}  // namespace zd
