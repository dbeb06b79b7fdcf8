#include "shell/thumbnail_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

TEST(ThumbnailRequest, NamesOneSafeIdOnLocalhost) {
  const struct {
    std::string uri;
    std::optional<std::string> id;
  } cases[] = {
      {"thumbnail://localhost/a1B2-c3_d4?v=17", "a1B2-c3_d4"},
      {"thumbnail://localhost/a1B2-c3_d4", "a1B2-c3_d4"},
      {"thumbnail://localhost/a1B2#frag", "a1B2"},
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
  for (const auto& c : cases) EXPECT_EQ(thumbnail_asset_id(c.uri), c.id) << c.uri;
}

TEST(ThumbnailRequest, ServesTheStoredRegularFileOnly) {
  testing::TempDir root;
  const auto stored = [&root](std::string_view id) { return stored_thumbnail_file(root.path(), id); };
  fs::create_directories(stored("photo").parent_path());
  testing::write_file(stored("photo"), "\xff\xd8 jpeg bytes");
  testing::write_file(root / "secret.txt", "not a thumbnail");
  fs::create_symlink(root / "secret.txt", stored("linked"));
  fs::create_directory(stored("folder"));
  ASSERT_EQ(mkfifo(stored("fifo").c_str(), 0600), 0);

  const auto served = requested_thumbnail("thumbnail://localhost/photo?v=3", root.path());
  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(std::string(served->begin(), served->end()), "\xff\xd8 jpeg bytes");
  for (const char* refused : {"thumbnail://localhost/linked", "thumbnail://localhost/folder",
                              "thumbnail://localhost/fifo", "thumbnail://localhost/missing",
                              "thumbnail://localhost/..%2Fsecret.txt"})
    EXPECT_FALSE(requested_thumbnail(refused, root.path())) << refused;
}

}  // namespace
}  // namespace zd
