#include <gtest/gtest.h>
#include <gtk/gtk.h>

// The GTK tests run on the GTK thread, in a desktop session.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    g_printerr("no display: run inside tests/desktop-session.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
