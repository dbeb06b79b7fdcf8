#include "shell/navigation_policy.h"

#include <string>

#include "shell/bridge_request.h"

namespace zd {
namespace {

// Each refusal goes to the debug log of the program's own domain, shown where G_MESSAGES_DEBUG names it: a window
// test waits for it, never for a time.
void tell_refusal(const char* what, const char* uri) {
  g_log(kRefusalLogDomain, G_LOG_LEVEL_DEBUG, "Refused %s %s", what, uri == nullptr ? "" : uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // The player's files are let through for frames; should the window itself head there, the response check
      // below stops it.
      if (uri != nullptr && (is_allowed_navigation(uri) || is_player_file(uri))) {
        webkit_policy_decision_use(decision);
      } else {
        tell_refusal("a navigation to", uri);
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      tell_refusal("a new window", nullptr);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) break;
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (uri != nullptr && is_allowed_navigation(uri)) break;
      tell_refusal("to show", uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// The app's page, to be asked for again once WebKit is done with the load of it that failed.
struct PageRetry {
  GWeakRef view;
  std::string uri;
};

gboolean retry_if_no_page(gpointer data) {
  auto& retry = *static_cast<PageRetry*>(data);
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&retry.view));
  if (view == nullptr) return G_SOURCE_REMOVE;
  // Whatever was asked for since shows here, and is left to load.
  const char* shown = webkit_web_view_get_uri(view);
  if (shown == nullptr || *shown == '\0') webkit_web_view_load_uri(view, retry.uri.c_str());
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

void free_retry(gpointer data) {
  auto* retry = static_cast<PageRetry*>(data);
  g_weak_ref_clear(&retry->view);
  delete retry;
}

// A navigation the page starts while the app's page is still on its way (the view opening a file dropped on the
// window, say) cuts that load off before the policy above refuses it. Should that leave the window showing no page
// at all, the page is asked for again.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError* error, gpointer) {
  const bool cut_off =
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (!cut_off || !is_app_page(failing_uri)) return FALSE;
  auto* retry = new PageRetry{.view = {}, .uri = failing_uri};
  g_weak_ref_init(&retry->view, view);
  g_idle_add_full(G_PRIORITY_DEFAULT, retry_if_no_page, retry, free_retry);
  return FALSE;
}

}  // namespace

void keep_to_app_pages(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
}

}  // namespace zd
