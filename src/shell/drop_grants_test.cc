/*
 * Drives DropGrants by hand with file: URIs into a temporary directory, checking the allow list
 * and the events heard. The fixture writes three files, one name with a space and one non-ASCII,
 * and records each event with its payload.
 */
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
  // The name must already be percent-encoded; on_data decodes it through the URI.
  std::string uri(std::string_view encoded_name) const { return "file://" + dir_.path().string() + "/" + std::string(encoded_name); }
  // Granted paths are compared in canonical form.
  fs::path canonical(std::string_view name) const { return fs::canonical(dir_ / name); }

  testing::TempDir dir_;
  ReadAllowList list_;
  struct Recorder : EventSink {
    void emit(std::string_view name, std::string payload) override { events.emplace_back(std::string(name), payload); }
    std::vector<std::pair<std::string, std::string>> events;
  } events_;
};

TEST_F(DropGrantsTest, GrantsEveryDroppedFileOnTheDropOnly) {
  DropGrants drag(list_, events_);
  drag.on_data({uri("one.jpg"), uri("two%20words.pdf"), uri("drei%20%C3%BC.mov")});
  EXPECT_TRUE(granted(list_).empty());  // hovering grants nothing
  drag.on_drop();
  EXPECT_EQ(granted(list_),
            (ReadAllowList::Paths{canonical("one.jpg"), canonical("two words.pdf"), canonical("drei ü.mov")}));
}

TEST_F(DropGrantsTest, DataThatArrivesAfterTheDropIsGranted) {
  DropGrants drag(list_, events_);
  drag.on_drop();
  EXPECT_TRUE(granted(list_).empty());
  drag.on_data({uri("one.jpg")});
  EXPECT_EQ(granted(list_), ReadAllowList::Paths{canonical("one.jpg")});
}

TEST_F(DropGrantsTest, ACancelledDragGrantsNothing) {
  DropGrants drag(list_, events_);
  drag.on_data({uri("one.jpg")});
  // Data comes twice but no drop follows, so nothing is granted.
  drag.on_data({uri("one.jpg"), uri("two%20words.pdf")});
  EXPECT_TRUE(granted(list_).empty());
}

TEST_F(DropGrantsTest, SkipsWhatIsNotALocalFile) {
  DropGrants drag(list_, events_);
  // The other scheme and the non-URI are skipped, and the missing file ends up not granted; only
  // one.jpg is.
  drag.on_data({"https://example.com/one.jpg", uri("missing.jpg"), "not a uri", uri("one.jpg")});
  drag.on_drop();
  EXPECT_EQ(granted(list_), ReadAllowList::Paths{canonical("one.jpg")});
}

TEST_F(DropGrantsTest, ThePageHearsEnterLeaveAndTheDropAfterTheGrant) {
  DropGrants drag(list_, events_);
  // The count of 2 below comes from the two file: URIs; the https one is not counted.
  drag.on_data({uri("one.jpg"), uri("two%20words.pdf"), "https://example.com/x"});
  EXPECT_TRUE(events_.events.empty()) << "data alone is not yet over the view";
  drag.on_motion();
  drag.on_motion();
  // The second motion and the second leave emit nothing: the first already announced, then
  // withdrew.
  drag.on_leave();
  drag.on_leave();
  drag.on_motion();
  drag.on_drop();
  // Coming after the drop, this leave emits nothing.
  drag.on_leave();  // the window system's leave just before the drop
  using Events = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(events_.events, (Events{{"zd-drag-enter", R"({"count":2})"},
                                    {"zd-drag-leave", "{}"},
                                    {"zd-drag-enter", R"({"count":2})"},
                                    {"zd-drag-drop", R"({"paths":[")" + (dir_ / "one.jpg").string() + R"(",")" +
                                                         (dir_ / "two words.pdf").string() + R"("]})"}}));
  EXPECT_EQ(granted(list_).size(), 2u);
}

TEST_F(DropGrantsTest, ADragWithoutFilesIsNotAnnounced) {
  DropGrants drag(list_, events_);
  drag.on_motion();
  // The only URI names no file, so paths stay empty and neither enter nor drop is emitted.
  drag.on_data({"https://example.com/x"});
  drag.on_leave();
  drag.on_drop();
  EXPECT_TRUE(events_.events.empty());
}

}  // namespace
}  // namespace zd
