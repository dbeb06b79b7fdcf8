/*
 * Works out how the main window opens. A remembered frame or the configured size is clamped
 * between the minimum and the work area. A remembered place is kept only when the clamped frame
 * lies inside the work area. The window is maximized when the unclamped size overflows the work
 * area or was remembered as maximized.
 */
#include "shell/window_geometry.h"

#include <algorithm>

namespace zd {
namespace {

bool holds(const WindowRect& outer, const WindowRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

WindowPlan plan_main_window(WindowSize configured, WindowSize minimum, WindowRect work_area,
                            const std::optional<WindowState>& last) {
  WindowPlan plan;
  // The minimum is capped by the work area first, so the clamp in fit never gets a lower bound
  // above its upper one; for example, 1100x720 on a 1024x740 area becomes 1024x720.
  plan.minimum = {std::min(minimum.width, work_area.width), std::min(minimum.height, work_area.height)};
  const auto fit = [&](WindowSize size) {
    return WindowSize{std::clamp(size.width, plan.minimum.width, work_area.width),
                      std::clamp(size.height, plan.minimum.height, work_area.height)};
  };
  const auto too_large = [&](WindowSize size) { return size.width > work_area.width || size.height > work_area.height; };
  if (last) {
    const WindowSize kept{last->frame.width, last->frame.height};
    plan.size = fit(kept);
    const WindowRect place{last->frame.x, last->frame.y, plan.size.width, plan.size.height};
    // The test uses the fitted size, not the kept one, and an empty place leaves placement to the
    // system.
    if (holds(work_area, place)) plan.place = place;
    // too_large sees the unfitted size, so a 2000x1200 frame kept for a 1280x1024 area opens
    // maximized at 1280x1024.
    plan.maximized = last->maximized || too_large(kept);
    return plan;
  }
  plan.size = fit(configured);
  plan.maximized = too_large(configured);
  return plan;
}

}  // namespace zd
