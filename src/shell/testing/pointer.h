#pragma once

// The X display's pointer, moved and pressed through XTest as a user's mouse would; each step then runs the main
// loop a moment, so that the windows see it.
using Display = struct _XDisplay;

namespace zd::testing {

void move_pointer(Display* display, int x, int y);
void press_button(Display* display, bool down);

}  // namespace zd::testing
