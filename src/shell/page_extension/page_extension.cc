// Runs inside the web process, where it hands large command answers to the page script of the app's pages.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "shell/page_message.h"

namespace {

// The pages' origin, as the window passes it at start.
std::string pages_origin;

bool shows_app_page(WebKitWebPage* page) {
  const char* uri = webkit_web_page_get_uri(page);
  return uri != nullptr && !pages_origin.empty() && std::strncmp(uri, pages_origin.c_str(), pages_origin.size()) == 0 &&
         uri[pages_origin.size()] == '/';
}

// The answer's text, read from its memory file as a script string.
JSCValue* read_answer(JSCContext* context, int file) {
  struct stat info{};
  if (::fstat(file, &info) != 0 || info.st_size <= 0) return nullptr;
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
  if (mapped == MAP_FAILED) return nullptr;
  GBytes* bytes = g_bytes_new_static(mapped, size);
  JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  ::munmap(mapped, size);
  return text;
}

// Calls window.__bridge._deliver(number, text) in the page's own script world; false when that fails.
bool deliver(WebKitWebPage* page, guint64 number, int file) {
  // The frame calls stay the way into a page's script world, deprecated for removal in a later WebKit.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSCContext* context = webkit_frame_get_js_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSCValue* bridge = jsc_context_get_value(context, "__bridge");
  JSCValue* take = jsc_value_is_object(bridge) ? jsc_value_object_get_property(bridge, "_deliver") : nullptr;
  bool delivered = false;
  if (take != nullptr && jsc_value_is_function(take)) {
    if (JSCValue* text = read_answer(context, file)) {
      JSCValue* result = jsc_value_function_call(take, G_TYPE_DOUBLE, static_cast<double>(number), JSC_TYPE_VALUE,
                                                 text, G_TYPE_NONE);
      delivered = jsc_context_get_exception(context) == nullptr;
      jsc_context_clear_exception(context);
      g_object_unref(result);
      g_object_unref(text);
    }
  }
  if (take != nullptr) g_object_unref(take);
  g_object_unref(bridge);
  g_object_unref(context);
  return delivered;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), zd::kAnswerMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* files = webkit_user_message_get_fd_list(message);
  bool delivered = false;
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(t)")) && files != nullptr &&
      g_unix_fd_list_get_length(files) == 1 && shows_app_page(page)) {
    guint64 number = 0;
    g_variant_get(parameters, "(t)", &number);
    const int file = g_unix_fd_list_get(files, 0, nullptr);
    if (file >= 0) {
      delivered = deliver(page, number, file);
      ::close(file);
    }
  }
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new(zd::kAnswerMessage, g_variant_new_boolean(delivered)));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                const GVariant* origin) {
  if (g_variant_is_of_type(const_cast<GVariant*>(origin), G_VARIANT_TYPE_STRING)) {
    pages_origin = g_variant_get_string(const_cast<GVariant*>(origin), nullptr);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
