/*
 * Imports a browser Archive backup. The command reads no arguments and returns a deferred body.
 * The body asks the dialogs for one zip and reads it. It then resolves the archive root and hands
 * both to import_browser_zip, answering with the number that import returns. Each step's error
 * ends the body at once, so later steps never run after a failure.
 */
#include "commands/browser_import_commands.h"

#include "archive/archive_root.h"
#include "browser_import/browser_import.h"
#include "commands/answers.h"
#include "platform/dialogs.h"

namespace zd {

// The chosen zip is read directly: it is neither granted nor checked against the allowed folders.
Result<CommandBody> import_browser_backup_command(const CommandArgs&, App& app) {
  // The body captures app by reference, so app must outlive the body, not just this call.
  return [&app]() -> Result<std::string> {
    auto chosen = choose_and_wait(app.dialogs, ChooserRequest{.mode = ChooserMode::kOpenOne,
                                                              .title = "Import a browser Archive backup",
                                                              .filters = {FileFilter{"Archive backup", {"zip"}}},
                                                              .default_name = {}});
    if (!chosen) {
      // Only the chooser's kNotLocalChoiceText error is reworded; every other chooser error passes
      // through unchanged.
      if (chosen.error() == kNotLocalChoiceText) return fail("URL is not a valid path");
      return fail(std::move(chosen.error()));
    }
    // An empty choice answers kNullAnswer, and no file is read. With kOpenOne, only front() is
    // ever used.
    if (chosen->empty()) return std::string(kNullAnswer);
    auto zip = read_browser_zip_file(chosen->front());
    if (!zip) return fail(std::move(zip.error()));
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    auto imported = import_browser_zip(*root, *zip);
    if (!imported) return fail(std::move(imported.error()));
    return number_answer(*imported);
  };
}

}  // namespace zd
