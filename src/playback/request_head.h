#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zd {

// What the player reads of a request: the method, the target and the Range header's value.
struct RequestHead {
  std::string method;
  std::string target;
  std::optional<std::string> range;
};

// Parses the bytes of a request head as far as they were read: the invalid UTF-8 replaced, the first line's
// first two words as method and target (empty when missing), and the trimmed value of the first line whose name
// is "range" in any case. No other header is read.
RequestHead parse_request_head(std::string_view bytes);

// Where a target leads: the health probe, a served file by its token, or nowhere.
struct PlayerRoute {
  enum class Kind { Health, File, NotFound };
  Kind kind = Kind::NotFound;
  std::string token;  // for File: one or more hexadecimal digits of either case
};

// Routes a target by its exact text, whatever the method; a query part leads nowhere.
PlayerRoute route_player_target(std::string_view target);

}  // namespace zd
