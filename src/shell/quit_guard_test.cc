#include "shell/quit_guard.h"

#include <gtest/gtest.h>

#include "shell/gtk_dialogs.h"
#include "shell/testing/main_loop.h"

namespace zd {
namespace {

GtkMessageDialog* shown_question() {
  GtkMessageDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      found = GTK_MESSAGE_DIALOG(item->data);
  }
  g_list_free(windows);
  return found;
}

std::string text_of(GtkMessageDialog* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string copy = text == nullptr ? "" : text;
  g_free(text);
  return copy;
}

// A real window closed as the window manager's close button does (a delete event), with the native question.
TEST(QuitGuard, ClosingWhileWorkRunsAsksAndKeepsTheWindowUnlessTheUserQuits) {
  RunningWork running;
  GtkDialogs dialogs;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  dialogs.set_parent(GTK_WINDOW(window));
  ask_before_closing(GTK_WINDOW(window), running, dialogs);
  gtk_widget_show(window);

  running.begin(WorkKind::kSeal);
  gtk_window_close(GTK_WINDOW(window));
  ASSERT_TRUE(testing::iterate_until([] { return shown_question() != nullptr; }));
  EXPECT_EQ(text_of(shown_question()), quit_question(WorkKind::kSeal));
  gtk_dialog_response(GTK_DIALOG(shown_question()), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(testing::iterate_until([] { return shown_question() == nullptr; }));
  ASSERT_NE(window, nullptr) << "Keep working closed the window";

  gtk_window_close(GTK_WINDOW(window));
  ASSERT_TRUE(testing::iterate_until([] { return shown_question() != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(shown_question()), GTK_RESPONSE_OK);
  EXPECT_TRUE(testing::iterate_until([&] { return window == nullptr; })) << "Quit anyway kept the window";
}

TEST(QuitGuard, ClosingWithNothingRunningClosesAtOnce) {
  RunningWork running;
  GtkDialogs dialogs;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  ask_before_closing(GTK_WINDOW(window), running, dialogs);
  gtk_widget_show(window);
  running.begin(WorkKind::kBackup);
  running.end(WorkKind::kBackup);
  gtk_window_close(GTK_WINDOW(window));
  EXPECT_TRUE(testing::iterate_until([&] { return window == nullptr; }));
  EXPECT_EQ(shown_question(), nullptr);
}

}  // namespace
}  // namespace zd
