/*
 * Maps a request path to the key of an embedded page file and gives that file's content type.
 * page_key_for trims one trailing slash, percent-decodes the path, asks the caller's exists
 * callback about up to three candidate keys, and falls back to the root page, so it always returns
 * some key.
 */
#include "shell/page_lookup.h"

#include <array>
#include <optional>
#include <utility>

namespace zd {
namespace {

constexpr std::string_view kRootPage = "/index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Nothing for a broken escape or an escaped NUL: such a path names no page.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two characters after the '%'; with "%2" at the end of the text, i + 2 equals
    // the size, so the escape counts as broken.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::string page_key_for(std::string_view request_path, const std::function<bool(const std::string&)>& exists) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  auto path = percent_decoded(request_path);
  if (!path) return std::string(kRootPage);
  if (path->empty()) return std::string(kRootPage);
  if (!path->starts_with('/')) path->insert(0, "/");
  // Only one trailing slash was stripped, so "/home//" tries "/home/", "/home/.html" and
  // "/home//index.html". None of them exist, so it lands on the root page.
  for (std::string candidate : {*path, *path + ".html", *path + "/index.html"}) {
    if (exists(candidate)) return candidate;
  }
  return std::string(kRootPage);
}

std::string_view page_content_type(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".map", "application/json"},
  }};
  // The first listed extension the key ends with gives its type; a key matching none is sent as a
  // plain byte stream.
  for (const auto& [extension, type] : kTypes) {
    if (key.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace zd
