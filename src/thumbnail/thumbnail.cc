/*
 * Picks a thumbnail picture by media kind and falls back to the drawn placeholder. picture_of fits
 * an "image" to a JPEG, asks for a poster for pdf, document or video, and gives nothing for any
 * other kind. make_thumbnail treats any std::exception from that path as no picture, then encodes
 * the placeholder, returning empty only when that encoding fails or throws.
 */
#include "thumbnail/thumbnail.h"

#include <exception>
#include <optional>

#include "thumbnail/fit_image.h"
#include "thumbnail/jpeg_writer.h"
#include "thumbnail/placeholder.h"
#include "thumbnail/thumbnail_format.h"

namespace zd {
namespace {

std::optional<std::vector<std::uint8_t>> picture_of(const std::filesystem::path& file, std::string_view media_kind,
                                                    const PosterTools& tools) {
  if (media_kind == "image") return fit_image_to_jpeg(file);
  // Every other kind gets no picture here, so the placeholder is drawn for it.
  if (media_kind != "pdf" && media_kind != "document" && media_kind != "video") return std::nullopt;
  auto poster = quicklook_poster(file, media_kind, tools);
  if (!poster) return std::nullopt;
  return std::move(*poster);
}

}  // namespace

std::vector<std::uint8_t> make_thumbnail(const std::filesystem::path& file, std::string_view media_kind,
                                         const PosterTools& tools) {
  // Nothing here may fail a seal: running out of memory, or of random bytes for the tools' folder, only costs the
  // picture.
  std::optional<std::vector<std::uint8_t>> picture;
  try {
    picture = picture_of(file, media_kind, tools);
  } catch (const std::exception&) {
    // Whatever picture holds after a throw is dropped, so a throw always leads to the placeholder.
    picture.reset();
  }
  if (picture) return std::move(*picture);
  try {
    // value_or covers an encoder that reports failure without throwing.
    return encode_thumbnail_jpeg(draw_placeholder(media_kind)).value_or(std::vector<std::uint8_t>{});
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zd
