/*
 * Checks page_key_for against a fixed table of keys, and page_content_type against a few file
 * names.
 */
#include "shell/page_lookup.h"

#include <gtest/gtest.h>

#include <set>

namespace zd {
namespace {

TEST(PageLookup, FollowsTheLookupOrder) {
  const std::set<std::string> table = {"/index.html", "/home/index.html", "/login/index.html", "/404.html",
                                       "/404/index.html", "/assets/app.js", "/a b.txt"};
  const auto key = [&](std::string_view path) {
    return page_key_for(path, [&](const std::string& candidate) { return table.contains(candidate); });
  };
  // Each pair is a request path and its expected key. "/../home" reaches the root page because
  // "/../home", "/../home.html" and "/../home/index.html" are all absent from the table, since the
  // lookup resolves no dot segments.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/home", "/home/index.html"},
      {"/home/", "/home/index.html"},
      {"/home/index.html", "/home/index.html"},
      {"/404", "/404.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/%68ome", "/home/index.html"},
      {"/a%20b.txt", "/a b.txt"},
      {"/nowhere", "/index.html"},
      {"/home//", "/index.html"},
      {"/home%00", "/index.html"},
      {"/home%2", "/index.html"},
      {"/home%zz", "/index.html"},
      {"/../home", "/index.html"},
  };
  // The path is streamed into the failure message, so a failing case names itself.
  for (const auto& [path, expected] : cases) EXPECT_EQ(key(path), expected) << path;
}

TEST(PageLookup, ContentTypeFromTheExtension) {
  EXPECT_EQ(page_content_type("/home/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(page_content_type("/assets/index-1.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(page_content_type("/brand/shield.svg"), "image/svg+xml");
  // An unlisted extension falls through the whole table to the byte-stream default.
  EXPECT_EQ(page_content_type("/unknown.bin"), "application/octet-stream");
}

}  // namespace
}  // namespace zd
