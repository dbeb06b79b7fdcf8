// Real drags under the X server: a drag source window, the web view showing the page, and the pointer moved
// with XTest, as a user's mouse would.
#include "shell/file_drop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/testing/temp_dir.h"
#include "config/app_context.h"
#include "shell/app_scheme.h"
#include "shell/navigation_policy.h"
#include "shell/testing/main_loop.h"
#include "shell/testing/pointer.h"

// Last: X11 defines macros (None, True, False) that clash with the headers above.
#include <gdk/gdkx.h>

namespace zd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// WebKit's strings, which may be null.
std::string_view or_empty(const gchar* value) { return value != nullptr ? value : ""; }

// Counts `*mapped` up once the X server has put the window on the screen.
GtkWidget* window_at(int x, int y, int width, int height, GtkWidget* child, int* mapped) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_window_move(GTK_WINDOW(window), x, y);
  gtk_container_add(GTK_CONTAINER(window), child);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) {
                     ++*static_cast<int*>(count);
                     return FALSE;
                   }),
                   mapped);
  gtk_widget_show_all(window);
  return window;
}

class FileDropTest : public ::testing::Test {
 protected:
  static constexpr guint kUriList = 0;
  static constexpr guint kPlainText = 1;

  void SetUp() override {
    scheme_.register_on(context_);
    ASSERT_NO_FATAL_FAILURE(open_windows());
    ASSERT_TRUE(loads([&] { webkit_web_view_load_uri(view_, "app://localhost/index.html"); }));
  }

  // The drag source window, and the view in a window of its own, showing nothing yet.
  void open_windows() {
    for (const char* name : {"one.jpg", "two words.pdf", "drei ü.mov"}) testing::write_file(dir_ / name, "x");
    for (const char* name : {"one.jpg", "two%20words.pdf", "drei%20%C3%BC.mov"})
      uris_.push_back("file://" + dir_.path().string() + "/" + name);

    // The drag source offers the three files as a text/uri-list, and other data besides, as file managers and
    // other WebKit programs do; the web view asks for the plain text before the list and its own data after it.
    GtkWidget* source = gtk_event_box_new();
    GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, kUriList},
                                {const_cast<gchar*>("text/plain"), 0, kPlainText},
                                {const_cast<gchar*>("org.webkitgtk.WebKit.custom-pasteboard-data"), 0, kPlainText}};
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, targets, 3, GDK_ACTION_COPY);
    g_signal_connect(source, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* drag, gpointer self) {
                       static_cast<FileDropTest*>(self)->drag_ = drag;
                     }),
                     this);
    g_signal_connect(source, "drag-data-get",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer self) {
                       auto& uris = static_cast<FileDropTest*>(self)->uris_;
                       std::vector<gchar*> list;
                       for (std::string& uri : uris) list.push_back(uri.data());
                       list.push_back(nullptr);
                       if (info == kUriList) {
                         gtk_selection_data_set_uris(data, list.data());
                       } else {
                         gchar* text = g_strjoinv("\n", list.data());
                         gtk_selection_data_set_text(data, text, -1);
                         g_free(text);
                       }
                     }),
                     this);
    source_window_ = window_at(0, 0, 120, 120, source, &windows_mapped_);

    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    keep_to_app_pages(view_);
    grant_dropped_files(view_, allow_list_, events_);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_FINISHED) ++static_cast<FileDropTest*>(self)->loads_finished_;
                     }),
                     this);
    g_signal_connect(view_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer self) -> gboolean {
                       ++static_cast<FileDropTest*>(self)->loads_failed_;
                       return FALSE;
                     }),
                     this);
    view_window_ = window_at(400, 0, 400, 400, GTK_WIDGET(view_), &windows_mapped_);
    display_ = gdk_x11_get_default_xdisplay();
    // A press before the source is on the screen starts no drag, and nothing would ever start one after it.
    ASSERT_TRUE(testing::iterate_until([&] { return windows_mapped_ == 2; }, 30s)) << "the windows were not shown";
  }

  void TearDown() override {
    gtk_widget_destroy(view_window_);
    gtk_widget_destroy(source_window_);
    g_object_unref(context_);
  }

  // Starts a load with `start`, and waits until the view has finished it.
  template <class Start>
  bool loads(Start start) {
    const int before = loads_finished_;
    start();
    return testing::iterate_until([&] { return loads_finished_ > before; }, 30s);
  }

  void move_to(int x, int y) { testing::move_pointer(display_, x, y); }
  void button(bool down) { testing::press_button(display_, down); }
  // Presses on the source and drags in steps over the web view, once the drag has begun: motion that GTK has not
  // yet seen as a drag would cross the view unnoticed.
  void drag_onto_view() {
    move_to(60, 60);
    button(true);
    for (int step = 0; drag_ == nullptr && step < 200; ++step) move_to(80 + step % 2 * 10, 80);
    ASSERT_NE(drag_, nullptr) << "the press on the source started no drag";
    for (int x = 80; x <= 600; x += 40) move_to(x, 100 + x / 10);
  }
  // Hovers over the view until `ready`: the view answers the drag at its own pace, slowly on a busy machine.
  template <class Ready>
  void hover_until(Ready ready) {
    for (auto [deadline, x] = std::pair(std::chrono::steady_clock::now() + 20s, 0);
         !ready() && std::chrono::steady_clock::now() < deadline; ++x)
      move_to(580 + x % 2 * 20, 160);
  }
  // The view has heard of the files and accepted the drag: a release now drops rather than cancels.
  bool drop_is_accepted() {
    return !events_.names.empty() && drag_ != nullptr && gdk_drag_context_get_selected_action(drag_) != 0;
  }

  std::string_view uri() { return or_empty(webkit_web_view_get_uri(view_)); }
  std::string_view title() { return or_empty(webkit_web_view_get_title(view_)); }
  bool on_the_page() { return uri().starts_with("app://localhost/"); }

  ReadAllowList::Paths granted() {
    ReadAllowList::Paths copy;
    allow_list_.with_paths([&](ReadAllowList::Paths& paths) { copy = paths; });
    return copy;
  }

  testing::TempDir dir_;
  std::vector<std::string> uris_;
  ReadAllowList allow_list_;
  struct Recorder : EventSink {
    void emit(std::string_view name, std::string) override { names.emplace_back(name); }
    std::vector<std::string> names;
  } events_;
  AppScheme scheme_{app_context()};
  WebKitWebContext* context_ = webkit_web_context_new_ephemeral();
  WebKitWebView* view_ = nullptr;
  int loads_finished_ = 0;
  int loads_failed_ = 0;
  GtkWidget* source_window_ = nullptr;
  GdkDragContext* drag_ = nullptr;  // the drag the source started
  GtkWidget* view_window_ = nullptr;
  int windows_mapped_ = 0;
  Display* display_ = nullptr;
};

TEST_F(FileDropTest, DroppedFilesAreGrantedOnTheDrop) {
  ASSERT_NO_FATAL_FAILURE(drag_onto_view());
  hover_until([&] { return drop_is_accepted(); });
  ASSERT_TRUE(drop_is_accepted());
  EXPECT_TRUE(granted().empty()) << "hovering granted files";
  button(false);
  testing::iterate_until([&] { return granted().size() == 3; }, 10s);
  EXPECT_EQ(granted(), (ReadAllowList::Paths{fs::canonical(dir_ / "one.jpg"), fs::canonical(dir_ / "two words.pdf"),
                                             fs::canonical(dir_ / "drei ü.mov")}));
  testing::iterate_for(200ms);
  EXPECT_EQ(events_.names, (std::vector<std::string>{"zd-drag-enter", "zd-drag-drop"}));
  // The view does not open the dropped file in place of the page.
  EXPECT_TRUE(on_the_page()) << uri();
}

// The app's pages as a small page of the test's own, each request held unanswered while `holding_`: a page that is
// slow to come, as on a busy machine.
class SlowPageTest : public FileDropTest {
 protected:
  void SetUp() override {
    webkit_web_context_register_uri_scheme(
        context_, "app",
        +[](WebKitURISchemeRequest* request, gpointer self) {
          auto* test = static_cast<SlowPageTest*>(self);
          test->held_.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
          if (!test->holding_) test->answer_held();
        },
        this, nullptr);
    ASSERT_NO_FATAL_FAILURE(open_windows());
  }
  void TearDown() override {
    answer_held();
    FileDropTest::TearDown();
  }

  void answer_held() {
    static constexpr std::string_view kPage = "<!doctype html><title>The page</title>";
    for (WebKitURISchemeRequest* request : std::exchange(held_, {})) {
      GInputStream* body = g_memory_input_stream_new_from_data(kPage.data(), kPage.size(), nullptr);
      webkit_uri_scheme_request_finish(request, body, kPage.size(), "text/html");
      g_object_unref(body);
      g_object_unref(request);
    }
  }

  bool holding_ = true;
  std::vector<WebKitURISchemeRequest*> held_;
};

// Files dropped before the first page shows: the view's own answer to the drop, opening the first file, is
// refused, but starting it has cut the page's load off. The page still comes.
TEST_F(SlowPageTest, FilesDroppedBeforeThePageShowsDoNotLeaveTheWindowEmpty) {
  webkit_web_view_load_uri(view_, "app://localhost/index.html");
  ASSERT_TRUE(testing::iterate_until([&] { return !held_.empty(); }, 20s));
  ASSERT_NO_FATAL_FAILURE(drag_onto_view());
  hover_until([&] { return drop_is_accepted(); });
  ASSERT_TRUE(drop_is_accepted());
  button(false);
  ASSERT_TRUE(testing::iterate_until([&] { return loads_failed_ > 0; }, 20s)) << "the drop did not cut the load off";
  holding_ = false;
  answer_held();
  EXPECT_TRUE(testing::iterate_until([&] { return on_the_page() && title() == "The page"; }, 20s))
      << "the window shows \"" << uri() << "\"";
}

// A page can put any file: URI into a drag of its own; only drags from outside the view show files.
TEST_F(FileDropTest, ADragStartedByThePageGrantsNothing) {
  // The page's title tells how far its drag has come.
  const std::string page =
      "<div id=d draggable=true style='position:fixed;left:0;top:0;width:400px;height:400px'>drag me</div><script>"
      "d.addEventListener('dragstart', e => e.dataTransfer.setData('text/uri-list', '" + uris_[0] + "'));"
      "for (const type of ['dragover', 'drop']) document.addEventListener(type, e => {"
      "  e.preventDefault(); document.title = type; });</script>";
  ASSERT_TRUE(loads([&] { webkit_web_view_load_html(view_, page.c_str(), "app://localhost/drag.html"); }));
  move_to(450, 50);
  button(true);
  for (int y = 60; y <= 300; y += 20) move_to(450 + y / 2, y);
  hover_until([&] { return title() == "dragover"; });
  ASSERT_EQ(title(), "dragover");
  button(false);
  ASSERT_TRUE(testing::iterate_until([&] { return title() == "drop"; }, 20s));
  testing::iterate_for(200ms);
  EXPECT_TRUE(granted().empty());
  EXPECT_TRUE(events_.names.empty());
}

TEST_F(FileDropTest, ADragThatLeavesWithoutDroppingGrantsNothing) {
  ASSERT_NO_FATAL_FAILURE(drag_onto_view());
  hover_until([&] { return !events_.names.empty(); });
  for (int x = 560; x >= 40; x -= 40) move_to(x, 60);
  button(false);  // released over the source: the drag is cancelled
  // A page that heard the files arrive hears them leave. (A slow view may not have asked for the drag's data
  // before it left; then the page heard nothing at all.)
  testing::iterate_until([&] { return events_.names.empty() || events_.names.back() == "zd-drag-leave"; }, 10s);
  testing::iterate_for(200ms);
  EXPECT_TRUE(granted().empty());
  if (!events_.names.empty()) {
    EXPECT_EQ(events_.names, (std::vector<std::string>{"zd-drag-enter", "zd-drag-leave"}));
  }
}

}  // namespace
}  // namespace zd
