#pragma once

#include <optional>

namespace zd {

struct WindowSize {
  int width = 0;
  int height = 0;
};

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the window was when it last closed: its size and place while not maximized, and whether it was.
struct WindowState {
  WindowRect frame;
  bool maximized = false;
};

// How the main window opens.
struct WindowPlan {
  WindowSize size;
  WindowSize minimum;
  std::optional<WindowRect> place;  // where the user last put it; none lets the system place it
  bool maximized = false;
};

// The window opens at the size the user last gave it, else at `configured`; never larger than the monitor's
// `work_area` and never smaller than `minimum`, as far as the work area holds it. Where that size does not fit (a
// last size kept on a larger monitor too), it opens maximized, so that the frame fits too. A last place that left
// the work area is dropped.
WindowPlan plan_main_window(WindowSize configured, WindowSize minimum, WindowRect work_area,
                            const std::optional<WindowState>& last);

}  // namespace zd
