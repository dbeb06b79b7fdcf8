#include "playback/serve_request.h"

#include <unistd.h>

#include "playback/connection_io.h"
#include "playback/mime_type.h"
#include "playback/player_tokens.h"
#include "playback/request_head.h"
#include "playback/responses.h"
#include "util/read_file.h"

namespace zd {

void serve_player_request(FileDescriptor connection) {
  const int socket = connection.get();
  const auto bytes = receive_request_head(socket);
  if (!bytes || !limit_send_waits(socket)) return;
  const RequestHead head = parse_request_head(*bytes);

  const PlayerRoute route = route_player_target(head.target);
  if (route.kind == PlayerRoute::Kind::Health) {
    send_text(socket, no_content_response());
    return;
  }
  const auto path = route.kind == PlayerRoute::Kind::File ? find_player_file(route.token) : std::nullopt;
  // Regular files only: a FIFO put in a served file's place would hold this thread for good.
  const auto file = path ? open_regular_file(*path, FinalLink::kFollow) : fail(std::string("no such file"));
  if (!file) {
    send_text(socket, not_found_response());
    return;
  }
  const off_t size = ::lseek(file->get(), 0, SEEK_END);
  if (size < 0) return;

  const FileAnswer answer =
      answer_for_file(head.method, head.range, static_cast<std::uint64_t>(size), player_mime_type(*path));
  // The head leaves with the first piece of the body: sent alone, it would hold the body back until the client
  // acknowledged it.
  if (send_text(socket, answer.head, answer.body.has_value()) && answer.body) {
    send_file_range(socket, file->get(), *answer.body);
  }
}

}  // namespace zd
