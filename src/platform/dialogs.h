#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

class ReadAllowList;

// One filter of a file chooser: a name and the extensions it shows (without the dot, matched without regard
// to case).
struct FileFilter {
  std::string name{};
  std::vector<std::string> extensions{};

  bool operator==(const FileFilter&) const = default;
};

enum class ChooserMode { kOpenOne, kOpenMany, kFolder, kSave };

struct ChooserRequest {
  ChooserMode mode = ChooserMode::kOpenOne;
  std::string title{};
  std::vector<FileFilter> filters{};  // none: every file is shown
  std::string default_name{};         // kSave: the file name filled in
};

// What a chooser answered: the chosen paths as the dialog gave them (none when cancelled) and the dialog
// facility's error text, if it failed. A choice that stops at an item that is no local file keeps the paths
// before that item beside the error.
struct ChooserAnswer {
  std::vector<std::filesystem::path> paths{};
  std::optional<std::string> error{};
};

enum class MessageLevel { kInfo, kWarning, kError };

struct MessageRequest {
  MessageLevel level = MessageLevel::kInfo;
  std::string title{};
  std::string text{};
};

// A question with two buttons; the answer is true only when the confirm button was chosen.
struct ConfirmRequest {
  MessageLevel level = MessageLevel::kWarning;
  std::string title{};
  std::string text{};
  std::string confirm_label{};
  std::string cancel_label{};
};

// The native dialogs. Each call may come from any thread and returns at once; the dialog is shown by the
// thread that owns the window system, and `done` runs once with the answer. When the dialog cannot be shown
// (the program is closing, a test script ran out), `done` is destroyed without being called: a caller that
// waits sees a closed channel.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void choose(ChooserRequest request, std::function<void(ChooserAnswer)> done) = 0;
  virtual void message(MessageRequest request, std::function<void()> done) = 0;
  virtual void confirm(ConfirmRequest request, std::function<void(bool)> done) = 0;
};

// The text of a dialog that closed without an answer.
inline constexpr std::string_view kClosedChannelText = "receiving on a closed channel";
// The chooser's error for a choice that is no file of this computer (a network location).
inline constexpr std::string_view kNotLocalChoiceText = "The chosen item is not a local file.";

// The media filter of the one-file chooser: 21 extensions, in this order.
FileFilter media_filter();

// For command bodies on the blocking pool: show the dialog and wait for its answer. A dialog that cannot be
// shown answers kClosedChannelText. Never call these on the window system's thread.
ChooserAnswer wait_for_chooser(Dialogs& dialogs, ChooserRequest request);
// The chosen paths, or the chooser's error without the paths chosen before it.
Result<std::vector<std::filesystem::path>> choose_and_wait(Dialogs& dialogs, ChooserRequest request);
Result<bool> confirm_and_wait(Dialogs& dialogs, ConfirmRequest request);

enum class PickTarget { kMediaFile, kFolder };

// A folder, or one file through the media filter, chosen under `title`. The choice is granted with
// `allow_read` and answered as the dialog gave it; none when cancelled.
Result<std::optional<std::filesystem::path>> pick_path(Dialogs& dialogs, ReadAllowList& allow_list, PickTarget target,
                                                       std::string title);

// Where to save: a save dialog with `default_name` filled in and one filter of one extension. Not granted:
// the program writes there but never reads it back through the allow-list.
Result<std::optional<std::filesystem::path>> pick_save_path(Dialogs& dialogs, std::string title, std::string default_name,
                                                            std::string filter_name, std::string extension);

}  // namespace zd
