#include "shell/file_drop.h"

#include <string>
#include <vector>

#include "shell/drop_grants.h"

namespace zd {
namespace {

constexpr char kDropKey[] = "zd-drop-grants";

// One DropGrants per drag, living as long as the drag's context.
DropGrants& grants_of(GdkDragContext* context, ReadAllowList& allow_list) {
  auto* grants = static_cast<DropGrants*>(g_object_get_data(G_OBJECT(context), kDropKey));
  if (grants == nullptr) {
    grants = new DropGrants(allow_list);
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
                      gpointer allow_list) {
  if (started_by_the_page(view, context)) return;
  // The web view also asks for the drag's other kinds of data (plain text, HTML, its own); only the uri-list
  // names the files, and the others must not replace it.
  if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = list; *uri != nullptr; ++uri) uris.emplace_back(*uri);
    g_strfreev(list);
  }
  grants_of(context, *static_cast<ReadAllowList*>(allow_list)).on_data(uris);
}

gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint, gpointer allow_list) {
  if (started_by_the_page(view, context)) return FALSE;
  grants_of(context, *static_cast<ReadAllowList*>(allow_list)).on_drop();
  return FALSE;  // the web view handles the drop as well
}

}  // namespace

void grant_dropped_files(WebKitWebView* view, ReadAllowList& allow_list) {
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), &allow_list);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), &allow_list);
}

}  // namespace zd
