#include "shell/file_drop.h"

#include <string>
#include <vector>

namespace zd {
namespace {

// What one drag has delivered so far.
struct DragState {
  std::vector<std::string> paths;  // local files of the dragged uri-list, in its order
  bool have_data = false;
  bool dropped = false;
  bool granted = false;
};

constexpr char kDragStateKey[] = "zd-drag-state";

DragState& state_of(GdkDragContext* context) {
  auto* state = static_cast<DragState*>(g_object_get_data(G_OBJECT(context), kDragStateKey));
  if (state == nullptr) {
    state = new DragState;
    g_object_set_data_full(G_OBJECT(context), kDragStateKey, state,
                           [](gpointer data) { delete static_cast<DragState*>(data); });
  }
  return *state;
}

void grant_once_dropped(DragState& state, ReadAllowList& allow_list) {
  if (!state.dropped || !state.have_data || state.granted) return;
  state.granted = true;
  for (const std::string& path : state.paths) allow_read(allow_list, path);
}

void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer allow_list) {
  DragState& state = state_of(context);
  state.paths.clear();
  state.have_data = true;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      // Only file: URIs name local files; anything else is skipped.
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        state.paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  grant_once_dropped(state, *static_cast<ReadAllowList*>(allow_list));
}

gboolean on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer allow_list) {
  DragState& state = state_of(context);
  state.dropped = true;
  grant_once_dropped(state, *static_cast<ReadAllowList*>(allow_list));
  return FALSE;  // the web view handles the drop as well
}

}  // namespace

void grant_dropped_files(WebKitWebView* view, ReadAllowList& allow_list) {
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), &allow_list);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), &allow_list);
}

}  // namespace zd
