/*
 * Builds the response heads the player sends: short answers with no body, and file heads, each
 * with Connection: close and Accept-Ranges: bytes. answer_for_file picks the status and the byte
 * span from the method and the parsed Range value.
 */
#include "playback/responses.h"

namespace zd {
namespace {

std::string status_line(std::string_view code_and_reason) {
  // Every answer closes the connection, so the end of a response is the end of the connection.
  return "HTTP/1.1 " + std::string(code_and_reason) + "\r\nConnection: close\r\n";
}

std::string short_response(std::string_view code_and_reason, std::string_view extra_lines = {}) {
  return status_line(code_and_reason) + "Content-Length: 0\r\nAccept-Ranges: bytes\r\n" + std::string(extra_lines) +
         "\r\n";
}

// A served file is only ever what its type says, and a page among them runs no script and reaches nothing of the
// player's origin. A PDF, whose bytes were checked, is left to the web view's viewer, which needs its script.
std::string protective_lines(std::string_view type) {
  std::string lines = "X-Content-Type-Options: nosniff\r\n";
  if (type != "application/pdf") lines += "Content-Security-Policy: sandbox\r\n";
  return lines;
}

std::string file_head(std::string_view code_and_reason, std::string_view type, std::uint64_t length,
                      std::string_view extra_lines = {}) {
  return status_line(code_and_reason) + "Content-Type: " + std::string(type) +
         "\r\nContent-Length: " + std::to_string(length) + "\r\nAccept-Ranges: bytes\r\n" +
         protective_lines(type) + std::string(extra_lines) + "\r\n";
}

}  // namespace

std::string no_content_response() { return short_response("204 No Content"); }

std::string not_found_response() { return short_response("404 Not found"); }

FileAnswer answer_for_file(std::string_view method, std::optional<std::string_view> range, std::uint64_t size,
                           std::string_view type) {
  // The empty file is checked before the method, so even a POST gets 200 with length 0, and size -
  // 1 below can never wrap.
  if (size == 0) return {file_head("200 OK", type, 0), std::nullopt};
  if (method == "HEAD") return {file_head("200 OK", type, size), std::nullopt};
  if (method != "GET") return {short_response("405 Method not allowed"), std::nullopt};

  const RangeRequest request = parse_byte_range(range, size);
  if (std::holds_alternative<NoRange>(request)) {
    // Without a Range header the whole file is sent as the span 0 to size-1; for size 1000 that is
    // 0-999.
    return {file_head("200 OK", type, size), ByteRange{0, size - 1}};
  }
  if (const auto* wanted = std::get_if<ByteRange>(&request)) {
    const std::string content_range = "Content-Range: bytes " + std::to_string(wanted->first) + "-" +
                                      std::to_string(wanted->last) + "/" + std::to_string(size) + "\r\n";
    // The length is inclusive: the range 5-7 of a 1000-byte file gives Content-Length 3 and
    // "Content-Range: bytes 5-7/1000".
    return {file_head("206 Partial Content", type, wanted->last - wanted->first + 1, content_range), *wanted};
  }
  return {short_response("416 Range not satisfiable", "Content-Range: bytes */" + std::to_string(size) + "\r\n"),
          std::nullopt};
}

}  // namespace zd
