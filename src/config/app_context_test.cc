/*
 * Checks the main window's values when the configuration is built on its own thread, and that
 * main_window_config matches the label exactly and takes the first of several matches.
 */
#include "config/app_context.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(AppContext, HoldsTheMainWindow) {
  auto config = app_context_on_own_thread();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->version, "0.1.5");
  EXPECT_EQ(config->identifier, "com.quorvane.file");
  auto main = main_window_config(*config);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->title, "ZizaroduDava");
  EXPECT_EQ(main->start_page, "index.html");
  EXPECT_EQ(main->width, 1440);
  EXPECT_EQ(main->height, 900);
  EXPECT_EQ(main->min_width, 1100);
  EXPECT_EQ(main->min_height, 720);
}

TEST(AppContext, AMissingMainWindowIsAnError) {
  AppConfig config = app_context();
  // Neither "Main" nor "main " with a trailing space counts as the main window.
  config.windows[0].label = "Main";
  config.windows.push_back(WindowConfig{.label = "main ", .title = "other"});
  EXPECT_EQ(main_window_config(config).error(), "main window config missing");
  config.windows.push_back(WindowConfig{.label = "main", .title = "first"});
  // Two exact matches: the earlier one, titled "first", must be returned.
  config.windows.push_back(WindowConfig{.label = "main", .title = "second"});
  EXPECT_EQ(main_window_config(config).value().title, "first");
}

}  // namespace
}  // namespace zd
