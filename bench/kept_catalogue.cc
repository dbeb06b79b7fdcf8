/*
 * Builds an on-disk catalogue for benchmarks. Grown photo records all name the version of one
 * encoded JPEG, and each asset gets that JPEG as its stored thumbnail and a package folder of
 * empty seal files. The tags file is then written, and the index is saved and loaded back under
 * the index lock. The loaded copy is what the caller receives.
 */
#include "kept_catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/tags_file.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "keys/original_key_format.h"
#include "original/original_texts.h"
#include "package/package_format.h"
#include "photo_records.h"
#include "thumbnail/jpeg_writer.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/thumbnail_format.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd::bench {
namespace {

// The small JPEG each stored thumbnail is, made by the program's encoder.
const std::vector<std::uint8_t>& stored_jpeg() {
  // A function-local static, so the image is encoded on the first call only; every later call
  // returns the same bytes.
  static const auto jpeg = encode_thumbnail_jpeg(testing::pattern_image(48, 36));
  check(jpeg.has_value(), "the thumbnail could not be encoded");
  return *jpeg;
}

void write_whole(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  check(fd >= 0, "a file of the catalogue could not be made");
  // A short write counts as failure; the descriptor is closed whether or not all bytes went out.
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  check(written, "a file of the catalogue could not be written");
}

// What a sealed package folder holds.
constexpr std::string_view kPackageFiles[] = {kPackageEnvelopeFileName, kPackageKeyFileName,
                                              original::kProofFileName, kOriginalKeyFileName, kThumbnailFileName};

}  // namespace

archive::ArchiveIndex write_kept_catalogue(const std::filesystem::path& root, std::size_t assets) {
  auto [index, tags] = grown_photo_records(assets);
  // One JPEG serves every asset, so all records name the same thumbnail version.
  name_stored_thumbnails(index, thumbnail_version(stored_jpeg()));
  std::filesystem::create_directories(root / kThumbnailFolderName);
  // Views the JPEG bytes as chars for write_whole, without copying them.
  const std::string_view jpeg(reinterpret_cast<const char*>(stored_jpeg().data()), stored_jpeg().size());
  archive::PackageFolders packages(root, index.archives);
  for (const auto& asset : index.assets) {
    write_whole(stored_thumbnail_path(root, asset.id).value(), jpeg);
    // An asset that gets no folder here stops the build rather than being skipped.
    const auto folder = packages.of(asset);
    check(folder.has_value(), "a package folder could not be placed");
    std::filesystem::create_directories(*folder);
    // An empty view makes each file of the package exist with zero bytes.
    for (const std::string_view name : kPackageFiles) write_whole(*folder / name, {});
  }
  write_whole(root / archive::kTagsFileName, tags);
  // Saving and reloading both happen under INDEX_LOCK, so no other index user can interleave
  // between them.
  std::lock_guard lock(archive::INDEX_LOCK);
  check(archive::save_index(root, index).has_value(), "the catalogue could not be saved");
  auto loaded = archive::load_index(root);
  check(loaded.has_value(), "the catalogue could not be loaded");
  ::sync();
  return std::move(*loaded);
}

}  // namespace zd::bench
