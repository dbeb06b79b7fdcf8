/*
 * Implements a Dialogs test double that answers from a queue of scripted answers. choose and
 * confirm both go through next: under one mutex it records the request, appends a JSON line to the
 * optional log, and pops the front answer. The caller's callback runs only after that lock is
 * released, so it may open another dialog. message only records the request and calls back at
 * once. read_script turns a JSON array into answers through answer_from_json, and add_answers
 * extends the queue for requests still to come.
 */
#include "platform/scripted_dialogs.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "json/json_writer.h"

namespace zd {
namespace {

// Maps the chooser mode to its record kind. The return after the switch covers a value outside the
// enum.
std::string chooser_kind(ChooserMode mode) {
  switch (mode) {
    case ChooserMode::kOpenOne:
      return "open_one";
    case ChooserMode::kOpenMany:
      return "open_many";
    case ChooserMode::kFolder:
      return "folder";
    case ChooserMode::kSave:
      return "save";
  }
  return "open_one";
}

// Every key is written in a fixed order, empty fields included, so a log can be compared as text.
// The trailing newline keeps one request per line; JsonWriter escapes quotes, as the log test
// shows.
std::string log_line(const DialogRecord& record) {
  json::JsonWriter out;
  out.begin_object();
  out.key("kind");
  out.string(record.kind);
  out.key("title");
  out.string(record.title);
  out.key("text");
  out.string(record.text);
  out.key("filters");
  out.begin_array();
  for (const FileFilter& filter : record.filters) {
    out.begin_object();
    out.key("name");
    out.string(filter.name);
    out.key("extensions");
    out.begin_array();
    for (const std::string& extension : filter.extensions) out.string(extension);
    out.end_array();
    out.end_object();
  }
  out.end_array();
  out.key("defaultName");
  out.string(record.default_name);
  out.key("confirmLabel");
  out.string(record.confirm_label);
  out.key("cancelLabel");
  out.string(record.cancel_label);
  out.end_object();
  return out.take() + "\n";
}

// The order of the checks matters. null means cancelled; a boolean is a confirmation; only the
// exact string "closed" matches; an object must hold exactly one string "error"; an array must
// hold only strings, and [] gives an answer with no paths. Anything else, such as 1 or an object
// with two keys, fails with the entry dumped.
Result<ScriptedAnswer> answer_from_json(const nlohmann::json& entry) {
  if (entry.is_null()) return ScriptedAnswer::cancelled();
  if (entry.is_boolean()) return ScriptedAnswer::confirm(entry.get<bool>());
  if (entry == "closed") return ScriptedAnswer::closed();
  if (entry.is_object() && entry.size() == 1 && entry.contains("error") && entry["error"].is_string())
    return ScriptedAnswer::failure(entry["error"].get<std::string>());
  if (entry.is_array() && std::ranges::all_of(entry, [](const nlohmann::json& path) { return path.is_string(); })) {
    std::vector<std::filesystem::path> paths;
    for (const nlohmann::json& path : entry) paths.emplace_back(path.get<std::string>());
    return ScriptedAnswer::chosen(std::move(paths));
  }
  return fail("unknown scripted dialog answer: " + entry.dump());
}

}  // namespace

ScriptedAnswer ScriptedAnswer::chosen(std::vector<std::filesystem::path> paths) {
  return {.kind = Kind::kChosen, .paths = std::move(paths)};
}
// A cancel is a kChosen answer with no paths, the same as an empty list in a script file.
ScriptedAnswer ScriptedAnswer::cancelled() { return {.kind = Kind::kChosen}; }
ScriptedAnswer ScriptedAnswer::confirm(bool confirmed) { return {.kind = Kind::kConfirmed, .confirmed = confirmed}; }
ScriptedAnswer ScriptedAnswer::closed() { return {.kind = Kind::kClosed}; }
ScriptedAnswer ScriptedAnswer::failure(std::string error, std::vector<std::filesystem::path> chosen_before) {
  return {.kind = Kind::kError, .paths = std::move(chosen_before), .error = std::move(error)};
}

// The move iterators move the answers into the deque instead of copying them.
ScriptedDialogs::ScriptedDialogs(std::vector<ScriptedAnswer> script, std::optional<std::filesystem::path> log_file)
    : script_(std::make_move_iterator(script.begin()), std::make_move_iterator(script.end())),
      log_file_(std::move(log_file)) {}

void ScriptedDialogs::record(DialogRecord record) {
  // The log is reopened for each request in append mode, so earlier lines stay; binary mode leaves
  // line endings untranslated. If the file cannot be opened the write does nothing, and the
  // request is still kept in requests_.
  if (log_file_) std::ofstream(*log_file_, std::ios::binary | std::ios::app) << log_line(record);
  requests_.push_back(std::move(record));
}

Result<std::vector<ScriptedAnswer>> ScriptedDialogs::read_script(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read the dialog script " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, bad JSON parses to a discarded value, which is not an array. Bad syntax
  // and a non-array top level therefore give the same error.
  const nlohmann::json entries = nlohmann::json::parse(text.str(), nullptr, false);
  if (!entries.is_array()) return fail("the dialog script " + file.string() + " is not a JSON array");
  std::vector<ScriptedAnswer> script;
  for (const nlohmann::json& entry : entries) {
    auto answer = answer_from_json(entry);
    // One entry of unknown form rejects the whole script.
    if (!answer) return fail(answer.error());
    script.push_back(std::move(*answer));
  }
  return script;
}

std::optional<ScriptedAnswer> ScriptedDialogs::next(DialogRecord record,
                                                    std::initializer_list<ScriptedAnswer::Kind> allowed) {
  std::lock_guard lock(mutex_);
  // The kind is copied out before the record is moved into the log, because the error messages
  // below still need it.
  const std::string kind = record.kind;
  this->record(std::move(record));
  if (script_.empty()) {
    std::cerr << "scripted dialogs: no answer left for a " << kind << " dialog\n";
    return std::nullopt;
  }
  // The answer is taken off the queue before its kind is checked, so an answer that does not fit
  // is used up. The test shows answers_left at 0 afterwards.
  ScriptedAnswer answer = std::move(script_.front());
  script_.pop_front();
  // A closed answer fits any dialog and yields no answer, without a message on standard error.
  if (answer.kind == ScriptedAnswer::Kind::kClosed) return std::nullopt;
  if (std::ranges::find(allowed, answer.kind) == allowed.end()) {
    std::cerr << "scripted dialogs: the next answer does not fit a " << kind << " dialog\n";
    return std::nullopt;
  }
  return answer;
}

void ScriptedDialogs::choose(ChooserRequest request, std::function<void(ChooserAnswer)> done) {
  auto answer = next(DialogRecord{.kind = chooser_kind(request.mode),
                                  .title = std::move(request.title),
                                  .filters = std::move(request.filters),
                                  .default_name = std::move(request.default_name)},
                     {ScriptedAnswer::Kind::kChosen, ScriptedAnswer::Kind::kError});
  // When next yields nothing, done is never called; the caller sees a dialog that stays open.
  if (!answer) return;
  ChooserAnswer chooser_answer{.paths = std::move(answer->paths)};
  // A kError answer passes both the paths chosen before the failure and the error text.
  if (answer->kind == ScriptedAnswer::Kind::kError) chooser_answer.error = std::move(answer->error);
  done(std::move(chooser_answer));
}

void ScriptedDialogs::message(MessageRequest request, std::function<void()> done) {
  std::unique_lock lock(mutex_);
  record(DialogRecord{.kind = "message", .title = std::move(request.title), .text = std::move(request.text)});
  // The lock is released before done, because the callback may open another dialog and std::mutex
  // would deadlock if the same thread locked it twice.
  lock.unlock();
  done();
}

void ScriptedDialogs::confirm(ConfirmRequest request, std::function<void(bool)> done) {
  auto answer = next(DialogRecord{.kind = "confirm",
                                  .title = std::move(request.title),
                                  .text = std::move(request.text),
                                  .confirm_label = std::move(request.confirm_label),
                                  .cancel_label = std::move(request.cancel_label)},
                     {ScriptedAnswer::Kind::kConfirmed});
  // Only a kConfirmed answer reaches here; its confirmed flag is passed to done.
  if (answer) done(answer->confirmed);
}

std::vector<DialogRecord> ScriptedDialogs::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller may read it while other threads keep adding
  // requests.
  return requests_;
}

void ScriptedDialogs::add_answers(std::vector<ScriptedAnswer> answers) {
  std::lock_guard lock(mutex_);
  for (ScriptedAnswer& answer : answers) script_.push_back(std::move(answer));
}

std::size_t ScriptedDialogs::answers_left() const {
  std::lock_guard lock(mutex_);
  return script_.size();
}

// Builds the same record that choose logs for a save dialog with one filter, so tests can compare
// entries of requests() with ==.
DialogRecord save_request(std::string title, std::string default_name, std::string filter_name, std::string extension) {
  return DialogRecord{.kind = "save",
                      .title = std::move(title),
                      .filters = {FileFilter{std::move(filter_name), {std::move(extension)}}},
                      .default_name = std::move(default_name)};
}

}  // namespace zd
