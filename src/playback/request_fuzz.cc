// libFuzzer target for what the player reads from a client: the request head, its route and its Range value.
// The first 8 bytes give the file size, the rest is the head.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "playback/byte_range.h"
#include "playback/request_head.h"
#include "playback/responses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t file_size = 0;
  if (size >= sizeof file_size) {
    std::memcpy(&file_size, data, sizeof file_size);
    data += sizeof file_size;
    size -= sizeof file_size;
  }
  const zd::RequestHead head = zd::parse_request_head(std::string_view(reinterpret_cast<const char*>(data), size));
  zd::route_player_target(head.target);

  const zd::RangeRequest range = zd::parse_byte_range(head.range, file_size);
  if (const auto* served = std::get_if<zd::ByteRange>(&range)) {
    if (served->first > served->last || served->last >= file_size) std::abort();
  }
  const zd::FileAnswer answer = zd::answer_for_file(head.method, head.range, file_size, "video/mp4");
  if (answer.body && (answer.body->last >= file_size || !answer.head.ends_with("\r\n\r\n"))) std::abort();
  return 0;
}
