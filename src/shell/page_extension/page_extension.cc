// Runs inside the web process, where it hands large command answers to the page script of the app's pages.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstring>
#include <map>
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

// The page's own script world, a new reference.
JSCContext* page_script_context(WebKitWebPage* page) {
  // The frame calls stay the way into a page's script world, deprecated for removal in a later WebKit.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSCContext* context = webkit_frame_get_js_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  return context;
}

// Calls window.__bridge._deliver(number, text) in the script world; false when that fails.
bool deliver(JSCContext* context, guint64 number, JSCValue* text) {
  JSCValue* bridge = jsc_context_get_value(context, "__bridge");
  JSCValue* take = jsc_value_is_object(bridge) ? jsc_value_object_get_property(bridge, "_deliver") : nullptr;
  bool delivered = false;
  if (take != nullptr && jsc_value_is_function(take)) {
    JSCValue* result =
        jsc_value_function_call(take, G_TYPE_DOUBLE, static_cast<double>(number), JSC_TYPE_VALUE, text, G_TYPE_NONE);
    delivered = jsc_context_get_exception(context) == nullptr;
    jsc_context_clear_exception(context);
    g_object_unref(result);
  }
  if (take != nullptr) g_object_unref(take);
  g_object_unref(bridge);
  return delivered;
}

// A string answer taken ahead of its answer, as a script string of the world it was made in.
struct Held {
  JSCContext* context;
  JSCValue* text;
};

// By number, until the window says whether each stands.
std::map<guint64, Held> held_answers;

// The answer's number and its memory file, when the message holds them; the file is the caller's to close.
bool numbered_file(WebKitUserMessage* message, guint64& number, int& file) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* files = webkit_user_message_get_fd_list(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(t)")) || files == nullptr ||
      g_unix_fd_list_get_length(files) != 1) {
    return false;
  }
  g_variant_get(parameters, "(t)", &number);
  file = g_unix_fd_list_get(files, 0, nullptr);
  return file >= 0;
}

// A large answer, handed to the page script at once.
bool take_answer(WebKitWebPage* page, WebKitUserMessage* message) {
  guint64 number = 0;
  int file = -1;
  if (!numbered_file(message, number, file)) return false;
  bool delivered = false;
  if (shows_app_page(page)) {
    JSCContext* context = page_script_context(page);
    if (JSCValue* text = read_answer(context, file)) {
      delivered = deliver(context, number, text);
      g_object_unref(text);
    }
    g_object_unref(context);
  }
  ::close(file);
  return delivered;
}

// A string answer ahead of its answer, made a script string now and held.
bool hold_answer(WebKitWebPage* page, WebKitUserMessage* message) {
  guint64 number = 0;
  int file = -1;
  if (!numbered_file(message, number, file)) return false;
  bool held = false;
  if (shows_app_page(page) && !held_answers.contains(number)) {
    JSCContext* context = page_script_context(page);
    if (JSCValue* text = read_answer(context, file)) {
      held_answers.emplace(number, Held{context, text});
      held = true;
    } else {
      g_object_unref(context);
    }
  }
  ::close(file);
  return held;
}

// Lets go of a string held ahead, handing it to the page script first when it stands and the page is still the
// one it was made for.
bool settle_held_answer(WebKitWebPage* page, WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(tb)"))) return false;
  guint64 number = 0;
  gboolean stands = FALSE;
  g_variant_get(parameters, "(tb)", &number, &stands);
  const auto found = held_answers.find(number);
  if (found == held_answers.end()) return false;
  const Held held = found->second;
  held_answers.erase(found);
  bool delivered = false;
  if (stands && shows_app_page(page)) {
    JSCContext* now = page_script_context(page);
    delivered = now == held.context && deliver(held.context, number, held.text);
    g_object_unref(now);
  }
  g_object_unref(held.text);
  g_object_unref(held.context);
  return delivered;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  bool said = false;
  if (std::strcmp(name, zd::kAnswerMessage) == 0) {
    said = take_answer(page, message);
  } else if (std::strcmp(name, zd::kAnswerAheadMessage) == 0) {
    said = hold_answer(page, message);
  } else if (std::strcmp(name, zd::kAnswerHeldMessage) == 0) {
    said = settle_held_answer(page, message);
  } else {
    return FALSE;
  }
  webkit_user_message_send_reply(message, webkit_user_message_new(name, g_variant_new_boolean(said)));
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
