#include "shell/app_scheme.h"

#include <string_view>

#include "shell/bridge_request.h"
#include "shell/shell_resources.h"

namespace zd {
namespace {

constexpr char kScheme[] = "app";
constexpr char kSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

void finish(WebKitURISchemeRequest* request, guint status, const char* content_type, const std::string& body,
            bool html) {
  GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(body.data(), body.size()),
                                                             static_cast<gssize>(body.size()), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  if (html) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kSecurityPolicy);
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

AppScheme::AppScheme(const AppConfig& config) {
  std::string index = shell_resource_text("page/index.html");
  replace_all(index, "@PRODUCT@", config.product_name);
  replace_all(index, "@VERSION@", config.version);
  files_.emplace("/index.html", PageFile{"text/html; charset=utf-8", std::move(index)});
}

void AppScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kScheme, on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

void AppScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<const AppScheme*>(self)->answer(request);
}

void AppScheme::answer(WebKitURISchemeRequest* request) const {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const auto file = files_.find(path);
  if (!is_app_page(uri) || file == files_.end()) {
    finish(request, 404, "text/plain; charset=utf-8", "Not found", false);
    return;
  }
  finish(request, 200, file->second.content_type.c_str(), file->second.body,
         file->second.content_type.starts_with("text/html"));
}

}  // namespace zd
