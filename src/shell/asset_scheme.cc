/*
 * Serves local files to the pages over the asset scheme. answer refuses methods other than GET and
 * HEAD and keeps only localhost addresses. It unescapes the path and has asset_file check it
 * against roots_, then opens the file itself and confirms that it is a regular file. It answers
 * the whole file or one range as answer_asset_range decides, streaming from the descriptor.
 * user_special_folders collects the user folders a caller can add to the roots.
 */
#include "shell/asset_scheme.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/asset_range.h"
#include "shell/asset_scope.h"

namespace zd {
namespace {

constexpr char kAssetScheme[] = "asset";

// Refusals end the request with a GIO error rather than an HTTP status.
void refuse(WebKitURISchemeRequest* request, int code, const char* text) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The type is guessed from the file name alone, with no data, and falls back to
// application/octet-stream when the guess has no MIME type.
std::string content_type_of(const std::string& path) {
  gchar* guessed = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
  gchar* mime = g_content_type_get_mime_type(guessed);
  std::string type = mime != nullptr ? mime : "application/octet-stream";
  g_free(mime);
  g_free(guessed);
  return type;
}

}  // namespace

void AssetScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAssetScheme, on_request, this, nullptr);
  // Only marked secure, not CORS-enabled, unlike the app scheme.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), kAssetScheme);
}

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<const AssetScheme*>(self)->answer(request);
}

void AssetScheme::answer(WebKitURISchemeRequest* request) const {
  const std::string_view method = webkit_uri_scheme_request_get_http_method(request);
  if (method != "GET" && method != "HEAD") {
    refuse(request, G_IO_ERROR_NOT_SUPPORTED, "Only GET and HEAD are answered.");
    return;
  }
  // G_URI_FLAGS_ENCODED_PATH keeps the percent escapes in the path, so they are undone exactly
  // once, by g_uri_unescape_string. An unparsable address, a host other than localhost, or a null
  // unescape result all leave path null and are refused.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_PATH, nullptr);
  const bool local = uri != nullptr && g_strcmp0(g_uri_get_host(uri), "localhost") == 0;
  char* path = local ? g_uri_unescape_string(g_uri_get_path(uri), nullptr) : nullptr;
  if (uri != nullptr) g_uri_unref(uri);
  auto file = path != nullptr ? asset_file(path, roots_) : Result<std::filesystem::path>(fail("no path"));
  g_free(path);
  if (!file) {
    refuse(request, G_IO_ERROR_PERMISSION_DENIED, "This file cannot be shown here.");
    return;
  }
  // O_NOFOLLOW makes open fail if the last part of the checked path is a link at this point.
  // O_NONBLOCK keeps open from waiting on a FIFO. fstat then tests the descriptor that will
  // actually be read.
  const int fd = open(file->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (fd >= 0) close(fd);
    refuse(request, G_IO_ERROR_PERMISSION_DENIED, "This file cannot be shown here.");
    return;
  }
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* range = asked != nullptr ? soup_message_headers_get_one(asked, "Range") : nullptr;
  const AssetRangeAnswer part = answer_asset_range(
      range != nullptr ? std::optional<std::string_view>(range) : std::nullopt, static_cast<std::uint64_t>(status.st_size));
  // A body is sent only for GET with a non-empty answer and a successful seek to the range start.
  // Otherwise the descriptor is closed here and an empty stream goes out, still carrying the
  // status and Content-Range, as for HEAD or a 416.
  const bool body = method != "HEAD" && part.length > 0 && lseek(fd, static_cast<off_t>(part.offset), SEEK_SET) >= 0;
  if (!body) close(fd);
  // Passing TRUE gives the descriptor to the stream, which closes it when the stream is finalized.
  GInputStream* stream = body ? g_unix_input_stream_new(fd, TRUE) : g_memory_input_stream_new();
  // The declared length is the range's length, not the file's.
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, body ? static_cast<gint64>(part.length) : 0);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(part.status), std::string(part.reason).c_str());
  webkit_uri_scheme_response_set_content_type(response, content_type_of(file->string()).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Every answer advertises byte ranges, so media elements know they can seek.
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  if (!part.content_range.empty()) soup_message_headers_append(headers, "Content-Range", part.content_range.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// g_get_user_special_dir returns null for a folder that is not set, and such a folder is skipped.
std::vector<std::filesystem::path> user_special_folders() {
  std::vector<std::filesystem::path> folders;
  for (GUserDirectory directory : {G_USER_DIRECTORY_DOCUMENTS, G_USER_DIRECTORY_DOWNLOAD, G_USER_DIRECTORY_DESKTOP,
                                   G_USER_DIRECTORY_VIDEOS}) {
    if (const char* folder = g_get_user_special_dir(directory)) folders.emplace_back(folder);
  }
  return folders;
}

}  // namespace zd
