#include "shell/window_geometry.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

constexpr WindowSize kConfigured{1440, 900};
constexpr WindowSize kMinimum{1100, 720};

struct FitCase {
  const char* screen;
  WindowRect work_area;
  WindowSize size;
  WindowSize minimum;
  bool maximized;
};

TEST(PlanMainWindow, NewWindowFitsTheWorkArea) {
  const FitCase cases[] = {
      {"holds the configured size", {0, 0, 1920, 1053}, {1440, 900}, {1100, 720}, false},
      {"exactly the configured size", {0, 0, 1440, 900}, {1440, 900}, {1100, 720}, false},
      {"too narrow", {0, 27, 1280, 997}, {1280, 900}, {1100, 720}, true},
      {"too low", {0, 0, 1600, 860}, {1440, 860}, {1100, 720}, true},
      {"below the minimum", {0, 0, 1024, 740}, {1024, 740}, {1024, 720}, true},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.screen);
    const WindowPlan plan = plan_main_window(kConfigured, kMinimum, c.work_area, std::nullopt);
    EXPECT_EQ(plan.size.width, c.size.width);
    EXPECT_EQ(plan.size.height, c.size.height);
    EXPECT_EQ(plan.minimum.width, c.minimum.width);
    EXPECT_EQ(plan.minimum.height, c.minimum.height);
    EXPECT_EQ(plan.maximized, c.maximized);
    EXPECT_FALSE(plan.place.has_value());
  }
}

TEST(PlanMainWindow, ComesBackAsTheUserLeftIt) {
  const WindowRect work_area{0, 0, 1920, 1080};
  const WindowPlan plan = plan_main_window(kConfigured, kMinimum, work_area, WindowState{{200, 100, 1200, 800}, false});
  ASSERT_TRUE(plan.place.has_value());
  EXPECT_EQ(plan.place->x, 200);
  EXPECT_EQ(plan.place->y, 100);
  EXPECT_EQ(plan.size.width, 1200);
  EXPECT_EQ(plan.size.height, 800);
  EXPECT_FALSE(plan.maximized);

  EXPECT_TRUE(plan_main_window(kConfigured, kMinimum, work_area, WindowState{{200, 100, 1200, 800}, true}).maximized);
}

TEST(PlanMainWindow, LastStateFromALargerScreenIsFittedAndUnplaced) {
  // Kept on a 2560 x 1440 monitor, opened on 1280 x 1024: the size shrinks to the work area and the place, now
  // off the screen, is left to the system.
  const WindowPlan plan =
      plan_main_window(kConfigured, kMinimum, {0, 0, 1280, 1024}, WindowState{{1500, 300, 2000, 1200}, false});
  EXPECT_EQ(plan.size.width, 1280);
  EXPECT_EQ(plan.size.height, 1024);
  EXPECT_FALSE(plan.place.has_value());
  EXPECT_TRUE(plan.maximized);

  // Kept at 1440 x 900 and opened on 1024 x 768: the size alone would leave the frame past the screen's edges.
  const WindowPlan laptop =
      plan_main_window(kConfigured, kMinimum, {0, 0, 1024, 768}, WindowState{{240, 90, 1440, 900}, false});
  EXPECT_EQ(laptop.size.width, 1024);
  EXPECT_EQ(laptop.size.height, 768);
  EXPECT_TRUE(laptop.maximized);

  // A size below the minimum (an edited file) comes back at the minimum.
  const WindowPlan small =
      plan_main_window(kConfigured, kMinimum, {0, 0, 1920, 1080}, WindowState{{0, 0, 300, 200}, false});
  EXPECT_EQ(small.size.width, 1100);
  EXPECT_EQ(small.size.height, 720);
  EXPECT_FALSE(small.maximized);
}

}  // namespace
}  // namespace zd
