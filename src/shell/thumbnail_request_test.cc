/*
 * Checks address parsing against a table of accepted and refused URIs. It also checks, against a
 * real store in a temporary folder, that requested_thumbnail serves only a regular stored file,
 * and only the exact version the address asks for.
 */
#include "shell/thumbnail_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/testing/temp_dir.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

TEST(ThumbnailRequest, NamesOneSafeIdOnLocalhostAndItsVersion) {
  const struct {
    std::string uri;
    // nullopt marks an address that must be refused.
    std::optional<ThumbnailAddress> address;
  } cases[] = {
      {"thumbnail://localhost/a1B2-c3_d4?v=17", ThumbnailAddress{"a1B2-c3_d4", "17"}},
      {"thumbnail://localhost/a1B2-c3_d4", ThumbnailAddress{"a1B2-c3_d4", ""}},
      {"thumbnail://localhost/a1B2?x=1&v=9f#frag", ThumbnailAddress{"a1B2", "9f"}},
      {"thumbnail://localhost/a1B2#frag?v=1", ThumbnailAddress{"a1B2", ""}},
      {"thumbnail://localhost/", std::nullopt},
      {"thumbnail://localhost/?v=1", std::nullopt},
      {"thumbnail://localhost/../index.json", std::nullopt},
      {"thumbnail://localhost/%2e%2e", std::nullopt},
      {"thumbnail://localhost/a/b", std::nullopt},
      {"thumbnail://localhost/a.jpg", std::nullopt},
      {"thumbnail://other/a1B2", std::nullopt},
      {"thumbnail://localhost.evil/a1B2", std::nullopt},
      {"asset://localhost/a1B2", std::nullopt},
      {"thumbnail://localhost/" + std::string(65, 'a'), std::nullopt},
  };
  // Each failure message carries its URI, so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(parse_thumbnail_address(c.uri), c.address) << c.uri;
}

// Served only from the store, as a regular file, and only as the version the address asks for: a tile never shows
// bytes its catalogue does not name.
TEST(ThumbnailRequest, ServesTheStoredVersionOnly) {
  testing::TempDir root;
  // The path the store would use for an id. It is dereferenced unchecked, so every id used here
  // must be one that stored_thumbnail_path accepts.
  const auto stored = [&root](std::string_view id) { return *stored_thumbnail_path(root.path(), id); };
  // Begins with the JPEG start marker FF D8 and ends with the end marker FF D9.
  const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0x20, 0x6A, 0xFF, 0xD9};
  // The store answers the version string that a serving address must carry.
  const auto version = write_stored_thumbnail(root.path(), "photo", jpeg);
  ASSERT_TRUE(version) << version.error();
  // secret.txt holds the same bytes as the thumbnail, so if the link were followed, the bytes
  // served would look right. Only the refusal shows that the link is not followed.
  testing::write_file(root / "secret.txt", std::string(jpeg.begin(), jpeg.end()));
  // A symlink, a folder and a FIFO are planted under the names the store would use, and each must
  // be refused.
  fs::create_symlink(root / "secret.txt", stored("linked"));
  fs::create_directory(stored("folder"));
  ASSERT_EQ(mkfifo(stored("fifo").c_str(), 0600), 0);

  const auto served = requested_thumbnail("thumbnail://localhost/photo?v=" + *version, root.path());
  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(*served, jpeg);
  // Refused: no version, a wrong version, the three entries that are not regular files, an id
  // never stored, and an encoded path escape.
  const std::string refused[] = {
      "thumbnail://localhost/photo",
      "thumbnail://localhost/photo?v=0123456789abcdef",
      "thumbnail://localhost/linked?v=" + *version,
      "thumbnail://localhost/folder?v=" + *version,
      "thumbnail://localhost/fifo?v=" + *version,
      "thumbnail://localhost/missing?v=" + *version,
      "thumbnail://localhost/..%2Fsecret.txt?v=" + *version,
  };
  for (const std::string& uri : refused) EXPECT_FALSE(requested_thumbnail(uri, root.path())) << uri;
}

}  // namespace
}  // namespace zd
