/*
 * Arms a one-shot hook on folder changes: the first rename whose target's last path part equals
 * `name` calls `pause` before that rename happens. Later matching renames pass through.
 */
#include "commands/testing/rename_pause.h"

#include <atomic>
#include <memory>
#include <string_view>

#include "base/testing/folder_changes.h"

namespace zd::testing {

void pause_before_rename_to(std::string name, std::function<void()> pause) {
  // The flag is shared so that every copy of the watcher sees one state, and `exchange` lets only
  // the first matching rename pause.
  auto armed = std::make_shared<std::atomic<bool>>(true);
  watch_folder_changes([name = std::move(name), pause = std::move(pause), armed](const FolderChange& change) {
    const std::string_view path = change.path;
    // Takes the text after the last slash, so "/a/b/index.json" gives "index.json"; a path with no
    // slash is used whole.
    const std::string_view renamed_to = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    if (change.call == "rename" && renamed_to == name && armed->exchange(false)) pause();
  });
}

}  // namespace zd::testing
