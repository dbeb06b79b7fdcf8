#include "shell/thumbnail_scheme.h"

#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_root.h"
#include "shell/thumbnail_request.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd {
namespace {

void finish_thumbnail(WebKitURISchemeRequest* request, guint status, const char* content_type, GBytes* body,
            SoupMessageHeaders* headers) {
  // The response length is the full byte size of body, so the whole body is sent.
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

void respond(WebKitURISchemeRequest* request, const Result<std::vector<std::uint8_t>>& thumbnail) {
  if (!thumbnail) {
    // Static bytes for a literal; 9 is the length of "Not found".
    GBytes* body = g_bytes_new_static("Not found", 9);
    finish_thumbnail(request, 404, "text/plain; charset=utf-8", body, nullptr);
    g_bytes_unref(body);
    return;
  }
  // g_bytes_new copies, since the Result lives in task data that is freed after the callback.
  GBytes* body = g_bytes_new(thumbnail->data(), thumbnail->size());
  // The address changes with the thumbnail, so what it names never does.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Cached for a year and marked immutable; a new thumbnail gets a new version in its address.
  soup_message_headers_append(headers, "Cache-Control", "max-age=31536000, immutable");
  finish_thumbnail(request, 200, "image/jpeg", body, headers);
  g_bytes_unref(body);
}

// One request's read, done on a worker thread: the GTK thread meanwhile carries the page's other traffic.
struct ThumbnailRead {
  std::string uri;
  // Defaults to the refusal, so a request still answers 404 when no Archive root is found.
  Result<std::vector<std::uint8_t>> thumbnail = fail(std::string(kThumbnailNotStoredText));
};

void read_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* read = static_cast<ThumbnailRead*>(data);
  // The root is looked up again for each request.
  auto root = archive::archive_root();
  if (root) read->thumbnail = requested_thumbnail(read->uri, *root);
  // The result travels in the task data; the boolean only marks that the read is done.
  g_task_return_boolean(task, TRUE);
}

// Back on the GTK thread, where the task was made.
void respond_after_read(GObject*, GAsyncResult* result, gpointer request) {
  const auto* read = static_cast<const ThumbnailRead*>(g_task_get_task_data(G_TASK(result)));
  respond(WEBKIT_URI_SCHEME_REQUEST(request), read->thumbnail);
  // Drops the reference that answer took with g_object_ref.
  g_object_unref(request);
}

void answer(WebKitURISchemeRequest* request, gpointer) {
  // Any other method goes through the same 404 path as a missing thumbnail.
  if (std::string_view(webkit_uri_scheme_request_get_http_method(request)) != "GET") {
    respond(request, fail("GET only"));
    return;
  }
  // The callback runs in the thread-default main context of the thread that makes the task, here
  // the GTK thread. The request reference is its user data.
  GTask* task = g_task_new(nullptr, nullptr, respond_after_read, g_object_ref(request));
  g_task_set_task_data(task, new ThumbnailRead{webkit_uri_scheme_request_get_uri(request)},
                       [](gpointer read) { delete static_cast<ThumbnailRead*>(read); });
  g_task_run_in_thread(task, read_on_worker);
  // g_task_run_in_thread keeps its own reference while it runs, so this one can be released at
  // once.
  g_object_unref(task);
}

}  // namespace

void register_thumbnail_scheme(WebKitWebContext* context) {
  const std::string scheme(kThumbnailScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme.c_str());
}

}  // namespace zd
