/*
 * Lets tests find the GTK dialogs now on screen and read the main text of a message dialog.
 */
#include "shell/testing/dialog_windows.h"

namespace zd::testing {

std::vector<GtkWindow*> visible_dialogs() {
  std::vector<GtkWindow*> dialogs;
  // The windows in the list are not referenced one by one, so only the list itself is freed.
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window))) dialogs.push_back(window);
  }
  g_list_free(windows);
  return dialogs;
}

std::string message_text(GtkWindow* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  // A dialog without text gives an empty string.
  std::string copy = text == nullptr ? "" : text;
  g_free(text);
  return copy;
}

}  // namespace zd::testing
