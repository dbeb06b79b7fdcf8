/*
 * Reads the method, target and Range value out of raw request bytes, and maps a target text to the
 * health probe, a file token or nothing.
 */
#include "playback/request_head.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/utf8.h"
#include "playback/player_format.h"

namespace zd {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

RequestHead parse_request_head(std::string_view bytes) {
  // Decoding lossily first turns a byte such as 0xFF into U+FFFD, so a target holding it later
  // fails the hexadecimal check in route_player_target.
  const std::string text = utf8_lossy(bytes);
  const std::string_view all = text;
  RequestHead head;

  std::size_t line_end = all.find("\r\n");
  const std::string_view first_line = all.substr(0, line_end);
  const auto words = split_unicode_space(first_line);
  if (!words.empty()) head.method = words[0];
  if (words.size() > 1) head.target = words[1];

  while (line_end != std::string_view::npos) {
    // The start skips the two bytes of CRLF; when the last line has no CRLF, npos makes substr
    // take the rest, so a header cut short still counts.
    const std::size_t start = line_end + 2;
    line_end = all.find("\r\n", start);
    const std::string_view line = all.substr(start, line_end == std::string_view::npos ? line_end : line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || ascii_lower(line.substr(0, colon)) != "range") continue;
    head.range = std::string(trim_unicode_space(line.substr(colon + 1)));
    break;
  }
  return head;
}

PlayerRoute route_player_target(std::string_view target) {
  if (target == player::kHealthPath) return {PlayerRoute::Kind::Health, {}};
  if (!target.starts_with(player::kFilePrefix)) return {};
  const std::string_view token = target.substr(player::kFilePrefix.size());
  // An empty token ("/p/") or any non-hexadecimal character, including the '?' of a query, leads
  // nowhere.
  if (token.empty() || !std::ranges::all_of(token, is_hex_digit)) return {};
  return {PlayerRoute::Kind::File, std::string(token)};
}

}  // namespace zd
