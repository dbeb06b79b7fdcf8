#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/dialogs.h"

namespace zd {

// One scripted answer, used by the next chooser or confirmation in order.
struct ScriptedAnswer {
  enum class Kind { kChosen, kConfirmed, kClosed, kError };

  Kind kind = Kind::kClosed;
  std::vector<std::filesystem::path> paths{};  // kChosen: empty means cancelled; kError: chosen before the failure
  bool confirmed = false;                      // kConfirmed
  std::string error{};                         // kError: the chooser's error text

  static ScriptedAnswer chosen(std::vector<std::filesystem::path> paths);
  static ScriptedAnswer cancelled();
  static ScriptedAnswer confirm(bool confirmed);
  static ScriptedAnswer closed();  // the dialog delivers no answer
  static ScriptedAnswer failure(std::string error, std::vector<std::filesystem::path> chosen_before = {});
};

// A dialog request as the scripted dialogs saw it.
struct DialogRecord {
  std::string kind{};  // "open_one", "open_many", "folder", "save", "message", "confirm"
  std::string title{};
  std::string text{};                 // message and confirm
  std::vector<FileFilter> filters{};  // choosers
  std::string default_name{};         // save
  std::string confirm_label{};        // confirm
  std::string cancel_label{};         // confirm

  bool operator==(const DialogRecord&) const = default;
};

// The record of a save dialog with one filter, as a command that offers `default_name` asks for it.
DialogRecord save_request(std::string title, std::string default_name, std::string filter_name, std::string extension);

// Dialogs for tests: every request is recorded (and appended to the log file as one line of JSON with
// the keys kind, title, text, filters, defaultName, confirmLabel and cancelLabel, when a log file is given), then answered at once, on the caller's thread, with the next scripted answer. Messages take no
// answer. A request that meets an answer of the wrong kind, or no answer left, says so on standard error and
// is never answered.
class ScriptedDialogs : public Dialogs {
 public:
  explicit ScriptedDialogs(std::vector<ScriptedAnswer> script, std::optional<std::filesystem::path> log_file = {});

  // The script from a JSON file: an array whose entries are a list of paths (chosen; empty: cancelled), null
  // (cancelled), true or false (confirmed or not), "closed", or {"error": text}.
  static Result<std::vector<ScriptedAnswer>> read_script(const std::filesystem::path& file);

  void choose(ChooserRequest request, std::function<void(ChooserAnswer)> done) override;
  void message(MessageRequest request, std::function<void()> done) override;
  void confirm(ConfirmRequest request, std::function<void(bool)> done) override;

  // Appends answers to the script, after those still waiting.
  void add_answers(std::vector<ScriptedAnswer> answers);

  std::vector<DialogRecord> requests() const;
  std::size_t answers_left() const;

 private:
  void record(DialogRecord record);  // with the lock held
  // Records the request and takes the next answer, if it is one of `allowed` kinds.
  std::optional<ScriptedAnswer> next(DialogRecord record, std::initializer_list<ScriptedAnswer::Kind> allowed);

  mutable std::mutex mutex_;
  std::deque<ScriptedAnswer> script_;
  std::vector<DialogRecord> requests_;
  std::optional<std::filesystem::path> log_file_;
};

}  // namespace zd
