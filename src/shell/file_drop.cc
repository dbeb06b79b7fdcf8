#include "shell/file_drop.h"

#include <string>
#include <vector>

#include "shell/drop_grants.h"

namespace zd {
namespace {

constexpr char kDropKey[] = "zd-drop-grants";

struct DropTargets {
  ReadAllowList& allow_list;
  EventSink& events;
};

// One DropGrants per drag, living as long as the drag's context.
DropGrants& grants_of(GdkDragContext* context, DropTargets& targets) {
  auto* grants = static_cast<DropGrants*>(g_object_get_data(G_OBJECT(context), kDropKey));
  if (grants == nullptr) {
    grants = new DropGrants(targets.allow_list, targets.events);
    g_object_set_data_full(G_OBJECT(context), kDropKey, grants,
                           [](gpointer data) { delete static_cast<DropGrants*>(data); });
  }
  return *grants;
}

// A drag that the page itself started carries whatever file: URIs the page wrote into it; the user has shown
// no file.
bool started_by_the_page(GtkWidget* view, GdkDragContext* context) {
  return gtk_drag_get_source_widget(context) == view;
}

void on_data_received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer targets) {
  if (started_by_the_page(view, context)) return;
  // The web view also asks for the drag's other kinds of data (plain text, HTML, its own); only the uri-list
  // names the files, and the others must not replace it.
  if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = list; *uri != nullptr; ++uri) uris.emplace_back(*uri);
    g_strfreev(list);
  }
  grants_of(context, *static_cast<DropTargets*>(targets)).on_data(uris);
}

gboolean on_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint, gpointer targets) {
  if (!started_by_the_page(view, context)) grants_of(context, *static_cast<DropTargets*>(targets)).on_motion();
  return FALSE;  // the web view answers the motion itself
}

// GTK says "leave" just before every drop as well: the leave counts once the main loop has had the drop.
void on_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer targets) {
  if (started_by_the_page(view, context)) return;
  grants_of(context, *static_cast<DropTargets*>(targets));
  g_object_ref(context);
  g_idle_add_full(G_PRIORITY_LOW,
                  +[](gpointer data) -> gboolean {
                    auto* drag = static_cast<GdkDragContext*>(data);
                    if (auto* held = static_cast<DropGrants*>(g_object_get_data(G_OBJECT(drag), kDropKey)))
                      held->on_leave();
                    return G_SOURCE_REMOVE;
                  },
                  context, g_object_unref);
}

gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint, gpointer targets) {
  if (started_by_the_page(view, context)) return FALSE;
  grants_of(context, *static_cast<DropTargets*>(targets)).on_drop();
  return FALSE;  // the web view handles the drop as well
}

}  // namespace

void grant_dropped_files(WebKitWebView* view, ReadAllowList& allow_list, EventSink& events) {
  auto* targets = new DropTargets{allow_list, events};
  g_object_set_data_full(G_OBJECT(view), "zd-drop-targets", targets,
                         [](gpointer data) { delete static_cast<DropTargets*>(data); });
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), targets);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), targets);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), targets);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), targets);
}

}  // namespace zd
