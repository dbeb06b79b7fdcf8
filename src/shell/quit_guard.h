#pragma once

#include <gtk/gtk.h>

#include "commands/running_work.h"
#include "platform/dialogs.h"

namespace zd {

// Closing `window` while work a quit would cut off runs asks first, in a dialog of `dialogs`; quitting anyway
// destroys the window, and the next start clears what the cut-off work left. Both must outlive the window.
void ask_before_closing(GtkWindow* window, const RunningWork& running, Dialogs& dialogs);

}  // namespace zd
