/*
 * Answers app-scheme requests from the embedded page resources. register_on gives the web context
 * a callback with this object as its user data and no destroy function, so the AppScheme has to
 * outlive the context's use of it. on_request forwards to answer, which checks the address,
 * resolves the path to a resource key and completes the request through finish. For HTML answers,
 * finish also receives the content security policy.
 */
#include "shell/app_scheme.h"

#include <string>
#include <string_view>

#include "config/security_policy.h"
#include "shell/bridge_request.h"
#include "shell/page_lookup.h"
#include "shell/shell_resources.h"

namespace zd {
namespace {

constexpr char kAppScheme[] = "app";

// The response is built over a memory stream of the body, with the body's exact size as its
// length.
void finish(WebKitURISchemeRequest* request, guint status, std::string_view content_type, GBytes* body,
            const std::string& policy) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // An empty policy means the response gets no extra headers at all.
  if (!policy.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void AppScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

void AppScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<const AppScheme*>(self)->answer(request);
}

void AppScheme::answer(WebKitURISchemeRequest* request) const {
  // Addresses outside the pages' origins get a plain 404 without a policy.
  if (!is_app_page(webkit_uri_scheme_request_get_uri(request))) {
    GBytes* body = g_bytes_new_static("Not found", 9);
    finish(request, 404, "text/plain; charset=utf-8", body, {});
    g_bytes_unref(body);
    return;
  }
  // The request path is mapped to a resource key, with page_file_exists passed in as the existence
  // test.
  const std::string key = page_key_for(webkit_uri_scheme_request_get_path(request), page_file_exists);
  GBytes* body = page_file(key);
  if (body == nullptr) {
    body = g_bytes_new_static("Not found", 9);
    finish(request, 404, "text/plain; charset=utf-8", body, {});
    g_bytes_unref(body);
    return;
  }
  const std::string_view type = page_content_type(key);
  // Only text/html answers carry the policy computed for this key; the empty string given for
  // other types adds no header.
  finish(request, 200, type, body, type.starts_with("text/html") ? content_security_policy(config_, key) : "");
  g_bytes_unref(body);
}

}  // namespace zd
