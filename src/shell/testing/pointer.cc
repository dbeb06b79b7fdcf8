#include "shell/testing/pointer.h"

#include <chrono>

#include "shell/testing/main_loop.h"

// Last: X11 defines macros (None, True, False) that clash with other headers.
#include <X11/extensions/XTest.h>

namespace zd::testing {

using namespace std::chrono_literals;

void move_pointer(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
  iterate_for(60ms);
}

void press_button(Display* display, bool down) {
  XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
  XFlush(display);
  iterate_for(60ms);
}

}  // namespace zd::testing
