#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "base/file_descriptor.h"
#include "base/result.h"
#include "commands/dispatcher.h"

namespace zd {

// An answer ready for the page: the command's answer and, for a large one, a sealed memory file with the same value,
// which the page extension turns into a script string far faster than a reply carries the text. The file holds the
// JSON text in ASCII, or, for an answer that is one string, that string's own text (`is_string`), which the page
// takes as it is: the string is neither escaped nor read as JSON on its way.
struct PreparedAnswer {
  Result<CommandAnswer> answer;
  std::shared_ptr<FileDescriptor> file;
  bool is_string = false;
};

// One page message's reply: answered once, on the GTK thread. A reply dropped unanswered is rejected, so the
// page's promise never settles to nothing. A large answer goes ahead to the page extension, and the reply only
// names it; where the extension cannot take it, the reply carries it after all. A string the body handed ahead of
// its answer goes to the extension at once, which holds it until the answer says whether it stands.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view);
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply();

  void answer(Result<CommandAnswer> answer) { this->answer(PreparedAnswer{std::move(answer), nullptr}); }
  void answer(PreparedAnswer answer);

  // A string the body handed ahead of its answer: marked by the answering thread before it answers, then handed on
  // by the GTK thread in its memory file.
  void mark_handed_ahead() { handed_ahead_ = true; }
  bool handed_ahead() const { return handed_ahead_; }
  void hand_ahead(std::shared_ptr<FileDescriptor> file);

 private:
  struct Delivery;
  enum class Ahead { kNone, kOnItsWay, kHeld, kNotTaken };

  void return_text(const std::string& json_text);
  void deliver_to_page(CommandAnswer answer, const FileDescriptor& file, bool is_string);
  void settle_held(PreparedAnswer answer);
  static void on_delivered(GObject* view, GAsyncResult* result, gpointer data);
  static void on_held(GObject* view, GAsyncResult* result, gpointer data);
  void finish_delivery(bool taken, Delivery& delivery);
  void finish_hand_ahead(bool held);

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  WebKitWebView* view_;
  bool answered_ = false;
  bool delivering_ = false;
  std::atomic<bool> handed_ahead_ = false;
  Ahead ahead_ = Ahead::kNone;
  guint64 ahead_number_ = 0;
  std::shared_ptr<FileDescriptor> ahead_file_;  // the string held ahead, to hold the answer against
  std::optional<PreparedAnswer> waiting_;  // the answer, while the extension has not said whether it holds the string
};

// Shared with the threads that answer; released and answered on the GTK thread only.
std::shared_ptr<PendingReply> share_reply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view);

// Answers `reply` from the thread that has the answer: a large one is made ready there, so that the window
// system's thread never copies it, then answered on the GTK thread.
Responder respond_through(std::shared_ptr<PendingReply> reply);

// Hands the page extension a large string the body is about to answer (arguments.h), made ready on the body's thread:
// the extension makes it a script string while the body finishes its work.
AnswerAhead answer_ahead_through(std::shared_ptr<PendingReply> reply);

// Hands the page's window.__bridge._part(number, part) each first part of the answer to the request the page
// numbered `number`, on the GTK thread and only while the view shows the app's pages. Parts go ahead of the
// reply, which the page script then takes in the order sent.
FirstPart first_part_to_page(WebKitWebView* view, std::uint64_t number);

// How many large answers the page extension has taken in this process.
std::uint64_t answers_taken_by_page_extension();

}  // namespace zd
