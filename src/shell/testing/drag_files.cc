// zd_drag_files X Y FILE...: drags FILE... from a small source window at the screen's top left and drops them
// at X,Y, with the pointer moved by XTest as a user's mouse would. The window tests use it to drop files from
// outside onto the program's window. Answers 0 once the drag has ended with a drop, 1 otherwise.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Last: X11 defines macros (None, True, False) that clash with the headers above.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

using namespace std::chrono_literals;

struct Drag {
  std::vector<std::string> uris;
  bool ended = false;
  bool failed = false;
};

void pump(std::chrono::milliseconds how_long) {
  const auto until = std::chrono::steady_clock::now() + how_long;
  while (std::chrono::steady_clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
}

void move_to(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
  pump(60ms);
}

void button(Display* display, bool down) {
  XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
  XFlush(display);
  pump(60ms);
}

void offer_uris(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer user) {
  auto* drag = static_cast<Drag*>(user);
  std::vector<gchar*> list;
  for (std::string& uri : drag->uris) list.push_back(uri.data());
  list.push_back(nullptr);
  if (info == 0) {
    gtk_selection_data_set_uris(data, list.data());
  } else {
    gchar* text = g_strjoinv("\n", list.data());
    gtk_selection_data_set_text(data, text, -1);
    g_free(text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || !gtk_init_check(&argc, &argv)) {
    g_printerr("usage: zd_drag_files X Y FILE... (inside a desktop session)\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  Drag drag;
  for (int i = 3; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (uri == nullptr) {
      g_printerr("not an absolute path: %s\n", argv[i]);
      return 2;
    }
    drag.uris.emplace_back(uri);
    g_free(uri);
  }

  // A file manager offers a text/uri-list and plain text besides.
  GtkWidget* source = gtk_event_box_new();
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}, {const_cast<gchar*>("text/plain"), 0, 1}};
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, targets, 2, GDK_ACTION_COPY);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(offer_uris), &drag);
  g_signal_connect(source, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer user) {
                     static_cast<Drag*>(user)->ended = true;
                   }),
                   &drag);
  g_signal_connect(source, "drag-failed", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkDragResult, gpointer user) {
                     static_cast<Drag*>(user)->failed = true;
                     return FALSE;
                   }),
                   &drag);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_container_add(GTK_CONTAINER(window), source);
  gtk_widget_show_all(window);
  pump(500ms);

  Display* display = gdk_x11_get_default_xdisplay();
  move_to(display, 60, 60);
  button(display, true);
  // In steps, then hovering over the target until the view has fetched the drag's data at its own pace.
  constexpr int steps = 16;
  for (int i = 1; i <= steps; ++i) move_to(display, 60 + (x - 60) * i / steps, 60 + (y - 60) * i / steps);
  for (int i = 0; i < 10; ++i) move_to(display, x + i % 2 * 4, y);
  button(display, false);
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !drag.ended && std::chrono::steady_clock::now() < deadline;)
    pump(50ms);
  gtk_widget_destroy(window);
  pump(100ms);
  if (!drag.ended || drag.failed) g_printerr("the files were not dropped\n");
  return drag.ended && !drag.failed ? 0 : 1;
}
