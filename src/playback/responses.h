#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "playback/byte_range.h"

namespace zd {

// The head of an answer without a body: 204 after the health probe, 404 for anything not served.
std::string no_content_response();
std::string not_found_response();

// What the player answers for a file of `size` bytes of type `type`: the head, and the bytes to send after it.
struct FileAnswer {
  std::string head;
  std::optional<ByteRange> body;
};

// An empty file answers 200 for any method; HEAD answers 200 with the size and ignores the range; GET answers the
// whole file (200), its one range (206) or 416; any other method 405.
FileAnswer answer_for_file(std::string_view method, std::optional<std::string_view> range, std::uint64_t size,
                           std::string_view type);

}  // namespace zd
