#include "shell/page_reply.h"

#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>

#include <string_view>

#include "base/utf8.h"
#include "json/ascii_json.h"
#include "shell/bridge_request.h"
#include "shell/main_thread.h"
#include "shell/page_message.h"
#include "shell/sealed_memory_file.h"

namespace zd {
namespace {

// GTK thread only.
std::uint64_t answers_taken_by_extension = 0;
guint64 delivery_count = 0;  // numbers the answers and the strings handed ahead to the extension

// Whether the page extension's UTF-8 carries the text as it is: well-formed, and no NUL.
bool carried_as_text(std::string_view text) { return text.find('\0') == std::string_view::npos && is_valid_utf8(text); }

// The file holds a string answer's own text, and any other value (or a string the extension could not carry as it
// is) as JSON in ASCII, which the script engine takes in one pass. A string handed ahead needs none: the extension
// has it already.
PreparedAnswer prepare_answer(Result<CommandAnswer> answer, bool handed_ahead) {
  if (!answer || answer->text.size() < kDeliveredAnswerBytes || (handed_ahead && answer->is_string)) {
    return {std::move(answer), nullptr};
  }
  SealedMemoryFile memory;
  const bool is_string = answer->is_string && carried_as_text(answer->text);
  if (is_string) {
    memory.append(answer->text);
  } else {
    if (answer->is_string) *answer = std::move(*answer).json();
    write_ascii_json(answer->text, [&memory](std::string_view piece) { memory.append(piece); });
  }
  auto file = std::move(memory).seal();
  if (!file) return {std::move(answer), nullptr};
  return {std::move(answer), std::make_shared<FileDescriptor>(std::move(*file)), is_string};
}

// The boolean the extension replied to a message; false when there was no such reply.
bool extension_said_yes(GObject* view, GAsyncResult* result) {
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  GVariant* said = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
  const bool yes = said != nullptr && g_variant_is_of_type(said, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(said);
  if (reply != nullptr) g_object_unref(reply);
  return yes;
}

WebKitUserMessage* held_verdict(guint64 number, bool stands) {
  return webkit_user_message_new(kAnswerHeldMessage, g_variant_new("(tb)", number, stands));
}

// Tells the extension to let go of the string it holds ahead as `number`; its reply says nothing more.
void drop_held(WebKitWebView* view, guint64 number) {
  webkit_web_view_send_message_to_page(view, held_verdict(number, false), nullptr,
                                       [](GObject* from, GAsyncResult* result, gpointer) {
                                         (void)extension_said_yes(from, result);
                                       },
                                       nullptr);
}

// Whether the sealed memory file holds exactly `text`: read through a mapping, as it is already in memory.
bool holds_text(const FileDescriptor& file, std::string_view text) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || static_cast<std::size_t>(info.st_size) != text.size()) return false;
  if (text.empty()) return true;
  void* mapped = ::mmap(nullptr, text.size(), PROT_READ, MAP_SHARED, file.get(), 0);
  if (mapped == MAP_FAILED) return false;
  const bool same = std::memcmp(mapped, text.data(), text.size()) == 0;
  ::munmap(mapped, text.size());
  return same;
}

}  // namespace

struct PendingReply::Delivery {
  std::shared_ptr<PendingReply> reply;
  CommandAnswer answer;  // for the reply, should the extension not take it
  guint64 number;
  bool is_string;
};

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {}

PendingReply::~PendingReply() {
  if (ahead_ == Ahead::kHeld) drop_held(view_, ahead_number_);
  if (!answered_) webkit_script_message_reply_return_error_message(reply_, "The request ended without an answer.");
  webkit_script_message_reply_unref(reply_);
  g_object_unref(context_);
  g_object_unref(view_);
}

void PendingReply::answer(PreparedAnswer answer) {
  if (answered_ || delivering_) return;
  if (ahead_ == Ahead::kOnItsWay) {
    waiting_ = std::move(answer);
    return;
  }
  if (ahead_ == Ahead::kHeld) return settle_held(std::move(answer));
  if (!answer.answer) {
    answered_ = true;
    webkit_script_message_reply_return_error_message(reply_, answer.answer.error().c_str());
  } else if (answer.file != nullptr) {
    deliver_to_page(std::move(*answer.answer), *answer.file, answer.is_string);
  } else {
    return_text(std::move(*answer.answer).json());
  }
}

void PendingReply::return_text(const std::string& json_text) {
  answered_ = true;
  JSCValue* value = jsc_value_new_string(context_, json_text.c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
}

void PendingReply::deliver_to_page(CommandAnswer answer, const FileDescriptor& file, bool is_string) {
  GUnixFDList* files = g_unix_fd_list_new();
  if (g_unix_fd_list_append(files, file.get(), nullptr) < 0) {
    g_object_unref(files);
    return return_text(std::move(answer).json());
  }
  delivering_ = true;
  auto* delivery = new Delivery{shared_from_this(), std::move(answer), ++delivery_count, is_string};
  webkit_web_view_send_message_to_page(
      view_, webkit_user_message_new_with_fd_list(kAnswerMessage, g_variant_new("(t)", delivery->number), files),
      nullptr, on_delivered, delivery);
  g_object_unref(files);
}

void PendingReply::hand_ahead(std::shared_ptr<FileDescriptor> file) {
  if (answered_ || ahead_ != Ahead::kNone) return;
  GUnixFDList* files = g_unix_fd_list_new();
  if (g_unix_fd_list_append(files, file->get(), nullptr) < 0) {
    g_object_unref(files);
    ahead_ = Ahead::kNotTaken;
    return;
  }
  ahead_ = Ahead::kOnItsWay;
  ahead_number_ = ++delivery_count;
  ahead_file_ = std::move(file);
  webkit_web_view_send_message_to_page(
      view_, webkit_user_message_new_with_fd_list(kAnswerAheadMessage, g_variant_new("(t)", ahead_number_), files),
      nullptr, on_held, new std::shared_ptr<PendingReply>(shared_from_this()));
  g_object_unref(files);
}

void PendingReply::on_held(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::shared_ptr<PendingReply>> reply(static_cast<std::shared_ptr<PendingReply>*>(data));
  (*reply)->finish_hand_ahead(extension_said_yes(view, result));
}

void PendingReply::finish_hand_ahead(bool held) {
  ahead_ = held ? Ahead::kHeld : Ahead::kNotTaken;
  if (!waiting_) return;
  PreparedAnswer answer = std::move(*waiting_);
  waiting_.reset();
  this->answer(std::move(answer));
}

// The string held ahead stands when the body answered that very string (the body answers the string it handed ahead,
// or an error); the reply then names it. Otherwise the extension lets go of it, and the answer goes on its own way:
// an error, another text, or, should the extension have lost the string, the JSON text in the reply.
void PendingReply::settle_held(PreparedAnswer answer) {
  ahead_ = Ahead::kNone;
  const std::shared_ptr<FileDescriptor> held = std::move(ahead_file_);
  const bool stands = answer.answer && answer.answer->is_string && held && holds_text(*held, answer.answer->text);
  if (!stands) {
    drop_held(view_, ahead_number_);
    return this->answer(std::move(answer));
  }
  delivering_ = true;
  auto* delivery = new Delivery{shared_from_this(), std::move(*answer.answer), ahead_number_, true};
  webkit_web_view_send_message_to_page(view_, held_verdict(ahead_number_, true), nullptr, on_delivered, delivery);
}

void PendingReply::on_delivered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  delivery->reply->finish_delivery(extension_said_yes(view, result), *delivery);
}

void PendingReply::finish_delivery(bool taken, Delivery& delivery) {
  delivering_ = false;
  if (!taken) return return_text(std::move(delivery.answer).json());
  ++answers_taken_by_extension;
  answered_ = true;
  JSCValue* value = jsc_value_new_object(context_, nullptr, nullptr);
  JSCValue* number = jsc_value_new_number(context_, static_cast<double>(delivery.number));
  jsc_value_object_set_property(value, "delivered", number);
  JSCValue* is_string = jsc_value_new_boolean(context_, delivery.is_string);
  jsc_value_object_set_property(value, "isString", is_string);
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(is_string);
  g_object_unref(number);
  g_object_unref(value);
}

std::shared_ptr<PendingReply> share_reply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view) {
  return std::shared_ptr<PendingReply>(new PendingReply(reply, context, view),
                                       [](PendingReply* pending) { run_on_main_thread([pending] { delete pending; }); });
}

Responder respond_through(std::shared_ptr<PendingReply> reply) {
  return [reply = std::move(reply)](Result<CommandAnswer> answer) {
    run_on_main_thread([reply, prepared = prepare_answer(std::move(answer), reply->handed_ahead())]() mutable {
      reply->answer(std::move(prepared));
    });
  };
}

AnswerAhead answer_ahead_through(std::shared_ptr<PendingReply> reply) {
  return [reply = std::move(reply)](std::string_view text) {
    if (text.size() < kDeliveredAnswerBytes || !carried_as_text(text)) return;
    SealedMemoryFile memory;
    memory.append(text);
    auto file = std::move(memory).seal();
    if (!file) return;
    reply->mark_handed_ahead();
    // Before the answer, which the same thread posts after it.
    run_on_main_thread([reply, file = std::make_shared<FileDescriptor>(std::move(*file))]() mutable {
      reply->hand_ahead(std::move(file));
    });
  };
}

FirstPart first_part_to_page(WebKitWebView* view, std::uint64_t number) {
  std::shared_ptr<WebKitWebView> held(WEBKIT_WEB_VIEW(g_object_ref(view)), [](WebKitWebView* last) {
    run_on_main_thread([last] { g_object_unref(last); });
  });
  return [held = std::move(held), number](std::string part) {
    run_on_main_thread([held, number, part = std::move(part)] {
      const char* uri = webkit_web_view_get_uri(held.get());
      if (uri == nullptr || !is_app_page(uri)) return;
      GVariantBuilder arguments;
      g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&arguments, "{sv}", "number", g_variant_new_double(static_cast<double>(number)));
      g_variant_builder_add(&arguments, "{sv}", "part", g_variant_new_string(part.c_str()));
      webkit_web_view_call_async_javascript_function(held.get(), "window.__bridge._part(number, part);", -1,
                                                     g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                     nullptr, nullptr);
    });
  };
}

std::uint64_t answers_taken_by_page_extension() { return answers_taken_by_extension; }

}  // namespace zd
