/*
 * Delivers events from any thread to the main view's page. emit posts to the main thread, where
 * the weak reference is turned into a strong one. The call is dropped if the view is gone or not
 * showing an app page.
 */
#include "shell/web_event_sink.h"

#include <string>

#include "shell/bridge_request.h"
#include "shell/main_thread.h"

namespace zd {

WebEventSink::WebEventSink() { g_weak_ref_init(&view_, nullptr); }

WebEventSink::~WebEventSink() { g_weak_ref_clear(&view_); }

void WebEventSink::set_view(WebKitWebView* view) { g_weak_ref_set(&view_, view); }

void WebEventSink::emit(std::string_view name, std::string payload_json) {
  // The name is copied because the string_view may not outlive the posted task.
  run_on_main_thread([this, name = std::string(name), payload = std::move(payload_json)] {
    // This returns a strong reference or null; the reference is released below.
    auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
    if (view == nullptr) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && is_app_page(uri)) {
      GVariantBuilder arguments;
      g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(name.c_str()));
      g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
      // The vardict keys become parameter names, so the script can refer to name and payload.
      webkit_web_view_call_async_javascript_function(view, "window.__bridge._emit(name, payload);", -1,
                                                     g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                     nullptr, nullptr);
    }
    g_object_unref(view);
  });
}

}  // namespace zd
