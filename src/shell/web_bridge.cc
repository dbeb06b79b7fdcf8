/*
 * Lets the app's pages call into the core through one WebKit script message handler, and answers
 * each message through its reply. Each WebBridge draws a random key once, when it is built.
 * attach() puts that key and the backend settings into the bridge.js script, injects the script
 * into the top frame of the app and served origins, and registers the handler. handle() checks
 * every message against the view's current address and the key. It then routes the message by
 * request kind: commands go to the dispatcher, alerts and confirms go to the dialogs, and session
 * storage goes to the blocking pool.
 */
#include "shell/web_bridge.h"

#include <openssl/rand.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/hex.h"
#include "shell/bridge_request.h"
#include "shell/page_message.h"
#include "shell/page_reply.h"
#include "shell/shell_resources.h"

namespace zd {
namespace {

constexpr char kHandlerName[] = "bridge";

// 32 bytes from OpenSSL become a 64-character hex key. If no secure source is available it throws,
// so construction fails rather than run with a weak key.
std::string new_token() {
  std::array<std::uint8_t, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no secure random source");
  return to_hex(bytes);
}

void fill_in(std::string& script, std::string_view placeholder, const std::string& value) {
  // Replaces only the first occurrence. The placeholder must be present: if it is missing, find
  // gives npos and replace throws std::out_of_range.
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
  // The key is filled in first, so a backend value that happens to contain "@TOKEN@" is never
  // searched. The hex key itself cannot contain "@BACKEND@".
  fill_in(script, "@TOKEN@", token);
  fill_in(script, "@BACKEND@", backend_json(backend));
  return script;
}

}  // namespace

// token_ is fixed for the object's life, so every script injected by this bridge carries the same
// key.
WebBridge::WebBridge(const CommandRuntime& runtime, Dialogs& dialogs, std::string product_name)
    : runtime_(runtime), dialogs_(dialogs), product_name_(std::move(product_name)), token_(new_token()) {}

void WebBridge::load_page_extension(WebKitWebContext* context, std::filesystem::path folder) {
  if (folder.empty()) {
    std::error_code error;
    // If the program's own path cannot be read, the context is left unchanged and large answers go
    // through the replies.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    // Beside the program in a build tree; in the library folder once installed.
    folder = program.parent_path() / kPageExtensionFolder;
    // Only the build-tree folder is checked; the installed folder is used as it is.
    if (!std::filesystem::is_directory(folder, error)) folder = program.parent_path() / ZD_INSTALLED_PAGE_EXTENSION_FOLDER;
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_new_string(std::string(kPagesOrigin).c_str()));
}

void WebBridge::attach(WebKitUserContentManager* manager, WebKitWebView* view, const BackendSettings& backend) {
  // The raw view pointer is kept for handle(), which reads its address on every message.
  view_ = view;
  const std::string script = page_script(token_, backend);
  const std::string app_pages = std::string(kAppOrigin) + "/*";
  const std::string served_pages = std::string(kPagesOrigin) + "/*";
  const char* allow_list[] = {app_pages.c_str(), served_pages.c_str(), nullptr};
  // The script runs at document start, in the top frame only, and only on the two allowed origins.
  // So the bridge exists before the page's own scripts run.
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  // The content manager keeps its own reference, so the local one is released here.
  webkit_user_script_unref(user_script);

  // The "bridge" detail in the signal name must stay equal to kHandlerName. Otherwise messages
  // would arrive with no handler connected.
  g_signal_connect(manager, "script-message-with-reply-received::bridge", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
}

gboolean WebBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self) {
  static_cast<WebBridge*>(self)->handle(message, reply);
  // Returning TRUE marks the message handled, which leaves the reply to this code.
  return TRUE;
}

void WebBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  // The reply is shared, so it can be answered later from a worker or a dialog callback.
  auto pending = share_reply(reply, jsc_value_get_context(message), view_);
  const char* uri = webkit_web_view_get_uri(view_);
  // The address is checked at message time. A page that has navigated away, such as about:blank,
  // is answered with the forbidden text even though the script had been injected earlier.
  if (uri == nullptr || !is_app_page(uri) || !jsc_value_is_string(message)) {
    pending->answer(fail(std::string(kForbiddenText)));
    return;
  }
  char* text = jsc_value_to_string(message);
  Result<BridgeRequest> request = read_bridge_request(text, token_);
  // The JavaScriptCore string is freed right after parsing, before any branch can return.
  g_free(text);
  if (!request) {
    pending->answer(fail(std::move(request.error())));
    return;
  }

  if (auto* command = std::get_if<BridgeCommand>(&*request)) {
    CommandRequest call{std::move(command->name), std::move(command->args), respond_through(pending)};
    call.answer_ahead = answer_ahead_through(pending);
    // A first-part callback is set only when the page asked for one; otherwise call.first_part
    // stays empty.
    if (command->first_part) call.first_part = first_part_to_page(view_, *command->first_part);
    // When no command of that name exists, the caller still gets an answer: the not-found text.
    if (!dispatch_command(call, runtime_)) call.respond(fail(command_not_found_text(call.name)));
  } else if (auto* alert = std::get_if<BridgeAlert>(&*request)) {
    // The alert is answered with null before the dialog opens, so the page never waits on it.
    pending->answer(std::string("null"));
    dialogs_.message(MessageRequest{.level = MessageLevel::kInfo, .title = product_name_, .text = alert->message}, [] {});
  } else if (auto* storage = std::get_if<BridgeSessionStorage>(&*request)) {
    // The key store is captured by reference, so runtime_ must outlive any job still queued on the
    // pool.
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
