#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace zd::testing {

// The dialogs shown now, in the order GTK lists its top-level windows.
std::vector<GtkWindow*> visible_dialogs();

// The main text of a message dialog.
std::string message_text(GtkWindow* dialog);

}  // namespace zd::testing
