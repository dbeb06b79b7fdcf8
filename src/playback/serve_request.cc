#include "playback/serve_request.h"

#include <unistd.h>

#include <algorithm>

#include "playback/connection_io.h"
#include "playback/mime_type.h"
#include "playback/player_tokens.h"
#include "playback/request_head.h"
#include "playback/responses.h"
#include "util/read_file.h"

namespace zd {

void answer_player_request(int socket, std::string_view head_bytes, SendProgress& progress) {
  if (!limit_send_waits(socket)) return;
  const RequestHead head = parse_request_head(head_bytes);

  const PlayerRoute route = route_player_target(head.target);
  if (route.kind == PlayerRoute::Kind::Health) {
    send_text(socket, no_content_response());
    return;
  }
  const auto served = route.kind == PlayerRoute::Kind::File ? find_player_file(route.token) : std::nullopt;
  // Regular files only: a FIFO put in a served file's place would hold this thread for good.
  const auto file = served ? open_regular_file(served->path, FinalLink::kFollow) : fail(std::string("no such file"));
  if (!file) {
    send_text(socket, not_found_response());
    return;
  }
  const off_t size = ::lseek(file->get(), 0, SEEK_END);
  if (size < 0) return;

  std::uint8_t first_bytes[kSignatureBytes];
  const ssize_t first = ::pread(file->get(), first_bytes, sizeof first_bytes, 0);
  const std::string_view type = served_mime_type(
      served->path, served->media_kind, std::span(first_bytes, static_cast<std::size_t>(std::max<ssize_t>(first, 0))));
  const FileAnswer answer = answer_for_file(head.method, head.range, static_cast<std::uint64_t>(size), type);
  // The head leaves with the first piece of the body: sent alone, it would hold the body back until the client
  // acknowledged it.
  if (send_text(socket, answer.head, answer.body.has_value()) && answer.body) {
    send_file_range(socket, file->get(), *answer.body, progress);
  }
}

}  // namespace zd
