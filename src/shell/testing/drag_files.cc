// zd_drag_files X Y FILE...: drags FILE... from a small source window at the screen's top left and drops them
// at X,Y, with the pointer moved by XTest as a user's mouse would. The window tests use it to drop files from
// outside onto the program's window. Answers 0 once the drag has ended with a drop, 1 otherwise.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/testing/main_loop.h"
#include "shell/testing/pointer.h"

// Last: X11 defines macros (None, True, False) that clash with the headers above.
#include <gdk/gdkx.h>

namespace {

using namespace std::chrono_literals;
using zd::testing::iterate_for;
using zd::testing::iterate_until;
using zd::testing::move_pointer;
using zd::testing::press_button;

struct Drag {
  std::vector<std::string> uris;
  GdkDragContext* context = nullptr;  // once the drag has begun
  bool ended = false;
  bool failed = false;

  // The view has taken the drag's data and accepted it: a release now drops rather than cancels.
  bool accepted() const { return context != nullptr && gdk_drag_context_get_selected_action(context) != 0; }
};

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
  g_signal_connect(source, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer user) {
                     static_cast<Drag*>(user)->context = context;
                   }),
                   &drag);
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
  // The press must find the window in its place.
  bool shown = false;
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer flag) {
                     *static_cast<bool*>(flag) = true;
                     return FALSE;
                   }),
                   &shown);
  gtk_widget_show_all(window);
  iterate_until([&] { return shown; }, 20s);

  Display* display = gdk_x11_get_default_xdisplay();
  move_pointer(display, 60, 60);
  press_button(display, true);
  // In steps, then hovering over the target until the view has fetched the drag's data and accepted it, at its
  // own pace.
  constexpr int steps = 16;
  for (int i = 1; i <= steps; ++i) move_pointer(display, 60 + (x - 60) * i / steps, 60 + (y - 60) * i / steps);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  for (int i = 0; i < 10 || (!drag.accepted() && std::chrono::steady_clock::now() < deadline); ++i)
    move_pointer(display, x + i % 2 * 4, y);
  press_button(display, false);
  iterate_until([&] { return drag.ended; }, 10s);
  gtk_widget_destroy(window);
  iterate_for(100ms);
  if (!drag.ended || drag.failed) g_printerr("the files were not dropped\n");
  return drag.ended && !drag.failed ? 0 : 1;
}
