#include "shell/web_bridge.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <gio/gunixfdlist.h>
#include <nlohmann/json.hpp>

#include "base/hex.h"
#include "json/ascii_json.h"
#include "shell/bridge_request.h"
#include "shell/main_thread.h"
#include "shell/page_message.h"
#include "shell/sealed_memory_file.h"
#include "shell/shell_resources.h"

namespace zd {
namespace {

constexpr char kHandlerName[] = "bridge";

std::string new_token() {
  std::array<std::uint8_t, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no secure random source");
  return to_hex(bytes);
}

void fill_in(std::string& script, std::string_view placeholder, const std::string& value) {
  script.replace(script.find(placeholder), placeholder.size(), value);
}

// The settings as a JSON value, which is also a script expression: null when there is no backend.
std::string backend_json(const BackendSettings& backend) {
  if (!backend.configured()) return "null";
  return nlohmann::json{{"url", backend.url}, {"key", backend.publishable_key}}.dump(
      -1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string page_script(const std::string& token, const BackendSettings& backend) {
  std::string script = shell_resource_text("bridge.js");
  fill_in(script, "@TOKEN@", token);
  fill_in(script, "@BACKEND@", backend_json(backend));
  return script;
}

// Answers the page extension took, for the tests that check which way large answers go. GTK thread only.
std::uint64_t answers_taken_by_extension = 0;

// An answer ready for the page: its JSON text and, for a large one, a sealed memory file with the same value,
// which the page extension turns into a script string far faster than a reply carries the text.
struct PreparedAnswer {
  Result<std::string> text;
  std::shared_ptr<FileDescriptor> file;
};

// Runs on the answering thread, so that the window system's thread never copies a large answer. The file holds
// the value in ASCII, which the script engine takes in one pass.
PreparedAnswer prepare_answer(Result<std::string> answer) {
  if (!answer || answer->size() < kDeliveredAnswerBytes) return {std::move(answer), nullptr};
  SealedMemoryFile memory;
  write_ascii_json(*answer, [&memory](std::string_view piece) { memory.append(piece); });
  auto file = std::move(memory).seal();
  if (!file) return {std::move(answer), nullptr};
  return {std::move(answer), std::make_shared<FileDescriptor>(std::move(*file))};
}

// One page message's reply: answered once, on the GTK thread. A reply dropped unanswered is rejected, so the
// page's promise never settles to nothing. A large answer goes ahead to the page extension, and the reply only
// names it; where the extension cannot take it, the reply carries it after all.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!answered_) webkit_script_message_reply_return_error_message(reply_, "The request ended without an answer.");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
    g_object_unref(view_);
  }

  void answer(Result<std::string> text) { answer(PreparedAnswer{std::move(text), nullptr}); }

  void answer(PreparedAnswer answer) {
    if (answered_ || delivering_) return;
    if (!answer.text) {
      answered_ = true;
      webkit_script_message_reply_return_error_message(reply_, answer.text.error().c_str());
    } else if (answer.file != nullptr) {
      deliver_to_page(std::move(*answer.text), *answer.file);
    } else {
      return_text(*answer.text);
    }
  }

 private:
  struct Delivery {
    std::shared_ptr<PendingReply> reply;
    std::string text;
    guint64 number;
  };

  void return_text(const std::string& text) {
    answered_ = true;
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

  void deliver_to_page(std::string text, const FileDescriptor& file) {
    GUnixFDList* files = g_unix_fd_list_new();
    if (g_unix_fd_list_append(files, file.get(), nullptr) < 0) {
      g_object_unref(files);
      return return_text(text);
    }
    static guint64 delivery_count = 0;
    delivering_ = true;
    auto* delivery = new Delivery{shared_from_this(), std::move(text), ++delivery_count};
    webkit_web_view_send_message_to_page(
        view_, webkit_user_message_new_with_fd_list(kAnswerMessage, g_variant_new("(t)", delivery->number), files),
        nullptr, on_delivered, delivery);
    g_object_unref(files);
  }

  static void on_delivered(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
    WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    GVariant* delivered = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
    const bool taken = delivered != nullptr && g_variant_is_of_type(delivered, G_VARIANT_TYPE_BOOLEAN) &&
                       g_variant_get_boolean(delivered);
    if (reply != nullptr) g_object_unref(reply);
    delivery->reply->finish_delivery(taken, *delivery);
  }

  void finish_delivery(bool taken, const Delivery& delivery) {
    delivering_ = false;
    if (!taken) return return_text(delivery.text);
    ++answers_taken_by_extension;
    answered_ = true;
    JSCValue* value = jsc_value_new_object(context_, nullptr, nullptr);
    JSCValue* number = jsc_value_new_number(context_, static_cast<double>(delivery.number));
    jsc_value_object_set_property(value, "delivered", number);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(number);
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  WebKitWebView* view_;
  bool answered_ = false;
  bool delivering_ = false;
};

// Shared with the threads that answer; released and answered on the GTK thread only.
std::shared_ptr<PendingReply> share_reply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view) {
  return std::shared_ptr<PendingReply>(new PendingReply(reply, context, view),
                                       [](PendingReply* pending) { run_on_main_thread([pending] { delete pending; }); });
}

Responder respond_through(std::shared_ptr<PendingReply> reply) {
  return [reply = std::move(reply)](Result<std::string> answer) {
    run_on_main_thread([reply, prepared = prepare_answer(std::move(answer))]() mutable {
      reply->answer(std::move(prepared));
    });
  };
}

}  // namespace

WebBridge::WebBridge(const CommandRuntime& runtime, Dialogs& dialogs, std::string product_name)
    : runtime_(runtime), dialogs_(dialogs), product_name_(std::move(product_name)), token_(new_token()) {}

std::uint64_t WebBridge::answers_taken_by_page_extension() { return answers_taken_by_extension; }

void WebBridge::load_page_extension(WebKitWebContext* context) {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::string folder = (program.parent_path() / kPageExtensionFolder).string();
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_new_string(std::string(kPagesOrigin).c_str()));
}

void WebBridge::attach(WebKitUserContentManager* manager, WebKitWebView* view, const BackendSettings& backend) {
  view_ = view;
  const std::string script = page_script(token_, backend);
  const std::string app_pages = std::string(kAppOrigin) + "/*";
  const std::string served_pages = std::string(kPagesOrigin) + "/*";
  const char* allow_list[] = {app_pages.c_str(), served_pages.c_str(), nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);

  g_signal_connect(manager, "script-message-with-reply-received::bridge", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
}

gboolean WebBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self) {
  static_cast<WebBridge*>(self)->handle(message, reply);
  return TRUE;
}

void WebBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = share_reply(reply, jsc_value_get_context(message), view_);
  const char* uri = webkit_web_view_get_uri(view_);
  if (uri == nullptr || !is_app_page(uri) || !jsc_value_is_string(message)) {
    pending->answer(fail(std::string(kForbiddenText)));
    return;
  }
  char* text = jsc_value_to_string(message);
  Result<BridgeRequest> request = read_bridge_request(text, token_);
  g_free(text);
  if (!request) {
    pending->answer(fail(std::move(request.error())));
    return;
  }

  if (auto* command = std::get_if<BridgeCommand>(&*request)) {
    CommandRequest call{std::move(command->name), std::move(command->args), respond_through(pending)};
    if (!dispatch_command(call, runtime_)) call.respond(fail(command_not_found_text(call.name)));
  } else if (auto* alert = std::get_if<BridgeAlert>(&*request)) {
    pending->answer("null");
    dialogs_.message(MessageRequest{.level = MessageLevel::kInfo, .title = product_name_, .text = alert->message}, [] {});
  } else if (auto* storage = std::get_if<BridgeSessionStorage>(&*request)) {
    runtime_.blocking.submit([&store = runtime_.app.key_store, storage = std::move(*storage),
                              answer = respond_through(pending)] { answer(answer_session_storage(store, storage)); });
  } else if (auto* confirm = std::get_if<BridgeConfirm>(&*request)) {
    auto answer = respond_through(pending);
    dialogs_.confirm(ConfirmRequest{.level = MessageLevel::kInfo,
                                    .title = product_name_,
                                    .text = confirm->message,
                                    .confirm_label = "OK",
                                    .cancel_label = "Cancel"},
                     [answer](bool confirmed) { answer(std::string(confirmed ? "true" : "false")); });
  }
}

}  // namespace zd
