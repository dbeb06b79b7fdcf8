#include "shell/drop_grants.h"

#include <gtest/gtest.h>

#include "access/granted_paths_for_tests.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

using testing::granted;

class DropGrantsTest : public ::testing::Test {
 protected:
  DropGrantsTest() {
    for (const char* name : {"one.jpg", "two words.pdf", "drei ü.mov"}) testing::write_file(dir_ / name, "x");
  }
  std::string uri(std::string_view encoded_name) const { return "file://" + dir_.path().string() + "/" + std::string(encoded_name); }
  fs::path canonical(std::string_view name) const { return fs::canonical(dir_ / name); }

  testing::TempDir dir_;
  ReadAllowList list_;
};

TEST_F(DropGrantsTest, GrantsEveryDroppedFileOnTheDropOnly) {
  DropGrants drag(list_);
  drag.on_data({uri("one.jpg"), uri("two%20words.pdf"), uri("drei%20%C3%BC.mov")});
  EXPECT_TRUE(granted(list_).empty());  // hovering grants nothing
  drag.on_drop();
  EXPECT_EQ(granted(list_),
            (ReadAllowList::Paths{canonical("one.jpg"), canonical("two words.pdf"), canonical("drei ü.mov")}));
}

TEST_F(DropGrantsTest, DataThatArrivesAfterTheDropIsGranted) {
  DropGrants drag(list_);
  drag.on_drop();
  EXPECT_TRUE(granted(list_).empty());
  drag.on_data({uri("one.jpg")});
  EXPECT_EQ(granted(list_), ReadAllowList::Paths{canonical("one.jpg")});
}

TEST_F(DropGrantsTest, ACancelledDragGrantsNothing) {
  DropGrants drag(list_);
  drag.on_data({uri("one.jpg")});
  drag.on_data({uri("one.jpg"), uri("two%20words.pdf")});
  EXPECT_TRUE(granted(list_).empty());
}

TEST_F(DropGrantsTest, SkipsWhatIsNotALocalFile) {
  DropGrants drag(list_);
  drag.on_data({"https://example.com/one.jpg", uri("missing.jpg"), "not a uri", uri("one.jpg")});
  drag.on_drop();
  EXPECT_EQ(granted(list_), ReadAllowList::Paths{canonical("one.jpg")});
}

}  // namespace
}  // namespace zd
