// The thumbnail scheme in a real web view.
#include "shell/thumbnail_scheme.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_root.h"
#include "base/file_descriptor.h"
#include "base/testing/temp_dir.h"
#include "shell/testing/main_loop.h"
#include "thumbnail/hostile_pictures.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd {
namespace {

// The threads that opened the file `watched` since the watch began, from the kernel's own record of each open.
class OpenWatch {
 public:
  explicit OpenWatch(const std::filesystem::path& watched)
      : notices_(fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_TID | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY)) {
    // If fanotify_init or the mark fails, the descriptor is left invalid, so watching() answers
    // false and the test skips.
    if (notices_.valid() && fanotify_mark(notices_.get(), FAN_MARK_ADD, FAN_OPEN, AT_FDCWD, watched.c_str()) != 0) {
      notices_ = FileDescriptor();
    }
  }
  bool watching() const { return notices_.valid(); }

  std::vector<pid_t> openers() {
    std::vector<pid_t> threads;
    // Aligned so the start of the buffer can be read as event metadata.
    alignas(fanotify_event_metadata) char buffer[4096];
    // Reads until read answers 0 or -1; with FAN_NONBLOCK, an empty queue gives -1 rather than
    // blocking.
    for (ssize_t got; (got = ::read(notices_.get(), buffer, sizeof buffer)) > 0;) {
      auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
      // FAN_EVENT_OK and FAN_EVENT_NEXT walk the events packed into the `got` bytes just read.
      for (auto left = static_cast<int>(got); FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        // With FAN_REPORT_TID, this field holds the thread that opened the file.
        threads.push_back(event->pid);
        // Each notice carries an open descriptor to the file, which is closed here so it does not
        // leak.
        if (event->fd >= 0) ::close(event->fd);
      }
    }
    return threads;
  }

 private:
  FileDescriptor notices_;
};

class ThumbnailSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr) saved_data_home_ = data_home;
    // The environment is changed before archive_root is called. The earlier value is kept so
    // TearDown can restore it, or unset the variable if there was none.
    setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    auto root = archive::archive_root();
    ASSERT_TRUE(root) << root.error();
    // Thumbnails are written under this root; the scheme's worker asks archive_root again for each
    // request, so the two must agree.
    root_ = *root;
    context_ = webkit_web_context_new_ephemeral();
    // Registered on the context before the view is made from it.
    register_thumbnail_scheme(context_);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
  }

  void TearDown() override {
    // Guarded because an ASSERT in SetUp can return before these exist.
    if (window_ != nullptr) gtk_widget_destroy(window_);
    if (context_ != nullptr) g_object_unref(context_);
    if (saved_data_home_) setenv("XDG_DATA_HOME", saved_data_home_->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

  // Shows `uri` and answers whether the view drew it as a picture.
  bool shows_picture(const std::string& uri) {
    bool finished = false;
    const gulong handler = g_signal_connect(
        view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
          if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
        }),
        &finished);
    webkit_web_view_load_uri(view_, uri.c_str());
    // Waits for iterate_until's default limit of 30 seconds.
    const bool loaded = testing::iterate_until([&] { return finished; });
    g_signal_handler_disconnect(view_, handler);
    EXPECT_TRUE(loaded) << uri << " did not load in time";
    // A 404 text page also finishes loading, so loading alone proves nothing. A served JPEG opens
    // as a document with one image of nonzero natural width, while the text page has none.
    return loaded && picture_width() > 0;
  }

  double picture_width() {
    struct Outcome {
      bool done = false;
      double width = 0;
    } outcome;
    webkit_web_view_evaluate_javascript(
        view_, "document.images.length === 1 ? document.images[0].naturalWidth : 0", -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          // Errors are ignored; the width then stays 0, which counts as no picture.
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
            out->width = jsc_value_to_double(value);
            g_object_unref(value);
          }
          out->done = true;
        },
        &outcome);
    testing::iterate_until([&] { return outcome.done; });
    return outcome.width;
  }

  testing::TempDir home_;
  std::optional<std::string> saved_data_home_;
  std::filesystem::path root_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

// The GTK thread also carries the bridge's answers: a thumbnail read there would hold up the page's listing, and
// the listing the thumbnails.
TEST_F(ThumbnailSchemeTest, ReadsTheStoreAwayFromTheGtkThreadAndServesOnlyTheVersionAsked) {
  // A blank 40 by 30 JPEG stored as asset "photo".
  const auto version = write_stored_thumbnail(root_, "photo", testing::blank_jpeg(40, 30));
  ASSERT_TRUE(version) << version.error();
  // The watch begins after the write, so the store's own open while writing is not counted.
  OpenWatch watch(*stored_thumbnail_path(root_, "photo"));
  if (!watch.watching()) GTEST_SKIP() << "the kernel does not report opens here (fanotify needs CAP_SYS_ADMIN)";

  // The current version must show; a wrong version and an id never stored must not.
  EXPECT_TRUE(shows_picture(thumbnail_address("photo", *version)));
  EXPECT_FALSE(shows_picture(thumbnail_address("photo", "0123456789abcdef")));
  EXPECT_FALSE(shows_picture(thumbnail_address("missing", *version)));

  // Opens during all three loads are reported. The first load is expected to open the file, so an
  // empty list means it never opened.
  const std::vector<pid_t> openers = watch.openers();
  ASSERT_FALSE(openers.empty()) << "the stored file was never opened";
  // The test's own thread runs the main loop and is the GTK thread, so no open may come from it.
  for (const pid_t opener : openers) EXPECT_NE(opener, gettid()) << "the file was read on the GTK thread";
}

}  // namespace
}  // namespace zd
