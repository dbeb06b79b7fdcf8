#include "shell/thumbnail_scheme.h"

#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_root.h"
#include "shell/thumbnail_request.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd {
namespace {

void finish(WebKitURISchemeRequest* request, guint status, const char* content_type, GBytes* body,
            SoupMessageHeaders* headers) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  if (headers != nullptr) webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

Result<std::vector<std::uint8_t>> thumbnail_for(WebKitURISchemeRequest* request) {
  if (std::string_view(webkit_uri_scheme_request_get_http_method(request)) != "GET") return fail("GET only");
  auto root = archive::archive_root();
  if (!root) return fail(std::move(root.error()));
  return requested_thumbnail(webkit_uri_scheme_request_get_uri(request), *root);
}

void answer(WebKitURISchemeRequest* request, gpointer) {
  auto thumbnail = thumbnail_for(request);
  if (!thumbnail) {
    GBytes* body = g_bytes_new_static("Not found", 9);
    finish(request, 404, "text/plain; charset=utf-8", body, nullptr);
    g_bytes_unref(body);
    return;
  }
  GBytes* body = g_bytes_new(thumbnail->data(), thumbnail->size());
  // The address changes with the thumbnail, so what it names never does.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "max-age=31536000, immutable");
  finish(request, 200, "image/jpeg", body, headers);
  g_bytes_unref(body);
}

}  // namespace

void register_thumbnail_scheme(WebKitWebContext* context) {
  const std::string scheme(kThumbnailScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme.c_str());
}

}  // namespace zd
