#pragma once

#include <gtk/gtk.h>

#include "platform/dialogs.h"

namespace zd {

// The native dialogs: GtkFileChooserNative and GtkMessageDialog, always shown asynchronously on the GTK
// thread, modal for the main window once it exists.
class GtkDialogs : public Dialogs {
 public:
  void set_parent(GtkWindow* parent);

  void choose(ChooserRequest request, std::function<void(ChooserAnswer)> done) override;
  void message(MessageRequest request, std::function<void()> done) override;
  void confirm(ConfirmRequest request, std::function<void(bool)> done) override;

 private:
  GtkWindow* parent_ = nullptr;  // only touched on the GTK thread
};

}  // namespace zd
