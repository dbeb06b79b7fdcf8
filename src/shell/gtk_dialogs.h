#pragma once

#include <gtk/gtk.h>

#include <filesystem>

#include "platform/dialogs.h"

namespace zd {

// The native dialogs: GtkFileChooserNative and GtkMessageDialog, always shown asynchronously on the GTK
// thread, modal for the main window once it exists. A file dialog opens where the user last chose from.
class GtkDialogs : public Dialogs {
 public:
  void set_parent(GtkWindow* parent);

  void choose(ChooserRequest request, std::function<void(ChooserAnswer)> done) override;
  void message(MessageRequest request, std::function<void()> done) override;
  void confirm(ConfirmRequest request, std::function<void(bool)> done) override;

 private:
  void remember_folder(const ChooserAnswer& answer);

  // Only touched on the GTK thread.
  GtkWindow* parent_ = nullptr;
  std::filesystem::path last_folder_;
};

}  // namespace zd
