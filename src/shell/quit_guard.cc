/*
 * Guards a window's close. The delete-event handler lets the close go ahead when no work runs;
 * otherwise it stops the close and asks through `Dialogs`, and destroys the window only on a
 * confirm. The guard's state is stored as the window's object data and deleted with the window.
 */
#include "shell/quit_guard.h"

#include <string>

namespace zd {
namespace {

struct QuitGuard {
  const RunningWork& running;
  Dialogs& dialogs;
  GtkWindow* window;
  bool asking = false;  // a second close while the question is shown asks nothing more
};

// Returning FALSE lets GTK's default handling destroy the window; TRUE keeps it.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* guard = static_cast<QuitGuard*>(data);
  const WorkKind running = guard->running.any();
  if (running == WorkKind::kNone) return FALSE;
  if (guard->asking) return TRUE;
  guard->asking = true;
  // The window is held until the answer, which may come after it was destroyed some other way.
  g_object_ref(guard->window);
  guard->dialogs.confirm({.level = MessageLevel::kWarning,
                          .title = "Quit ZizaroduDava?",
                          .text = std::string(quit_question(running)),
                          .confirm_label = "Quit anyway",
                          .cancel_label = "Keep working"},
                         [guard, window = guard->window](bool quit) {
                           if (quit) {
                             gtk_widget_destroy(GTK_WIDGET(window));
                           } else {
                             // Clearing the flag lets the next close ask again.
                             guard->asking = false;
                           }
                           g_object_unref(window);
                         });
  return TRUE;
}

}  // namespace

void ask_before_closing(GtkWindow* window, const RunningWork& running, Dialogs& dialogs) {
  auto* guard = new QuitGuard{running, dialogs, window};
  g_object_set_data_full(G_OBJECT(window), "zd-quit-guard", guard,
                         [](gpointer data) { delete static_cast<QuitGuard*>(data); });
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), guard);
}

}  // namespace zd
