/*
 * Closes real windows with a delete event and checks that the guard asks only while work runs. The
 * window must stay on "Keep working" and go on "Quit anyway".
 */
#include "shell/quit_guard.h"

#include <gtest/gtest.h>

#include "shell/gtk_dialogs.h"
#include "shell/testing/dialog_windows.h"
#include "shell/testing/main_loop.h"

namespace zd {
namespace {

// The message dialog shown now, if any.
GtkMessageDialog* shown_question() {
  for (GtkWindow* dialog : testing::visible_dialogs()) {
    if (GTK_IS_MESSAGE_DIALOG(dialog)) return GTK_MESSAGE_DIALOG(dialog);
  }
  return nullptr;
}

// A real window closed as the window manager's close button does (a delete event), with the native question.
TEST(QuitGuard, ClosingWhileWorkRunsAsksAndKeepsTheWindowUnlessTheUserQuits) {
  RunningWork running;
  GtkDialogs dialogs;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The weak pointer becomes null when the window is destroyed, which is how each test sees
  // whether the close went through.
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  dialogs.set_parent(GTK_WINDOW(window));
  ask_before_closing(GTK_WINDOW(window), running, dialogs);
  gtk_widget_show(window);

  running.begin(WorkKind::kSeal);
  gtk_window_close(GTK_WINDOW(window));
  ASSERT_TRUE(testing::iterate_until([] { return shown_question() != nullptr; }));
  EXPECT_EQ(testing::message_text(GTK_WINDOW(shown_question())), quit_question(WorkKind::kSeal));
  // A cancel response answers as "Keep working", so after the dialog goes the window must still
  // exist.
  gtk_dialog_response(GTK_DIALOG(shown_question()), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(testing::iterate_until([] { return shown_question() == nullptr; }));
  ASSERT_NE(window, nullptr) << "Keep working closed the window";

  gtk_window_close(GTK_WINDOW(window));
  ASSERT_TRUE(testing::iterate_until([] { return shown_question() != nullptr; }));
  // An OK response answers as "Quit anyway", so the window must then be destroyed.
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
  // Work that began and then ended leaves nothing running, so the close must go through without a
  // question.
  running.begin(WorkKind::kBackup);
  running.end(WorkKind::kBackup);
  gtk_window_close(GTK_WINDOW(window));
  EXPECT_TRUE(testing::iterate_until([&] { return window == nullptr; }));
  EXPECT_EQ(shown_question(), nullptr);
}

}  // namespace
}  // namespace zd
