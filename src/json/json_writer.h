#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zd::json {

enum class Layout {
  kCompact,  // no white space outside strings
  kPretty,   // two spaces per level, one member per line, "key": value, empty containers as [] and {}
};

// The program's one JSON writer: a stream of begin/end, key and value calls into one growing text.
// Inside an object every value follows a key(). Strings are written as given (UTF-8), escaping only the
// quotation mark, the reverse solidus and control characters below U+0020; bytes that are not UTF-8 are
// written as U+FFFD, so that every text written reads back.
class JsonWriter {
 public:
  explicit JsonWriter(Layout layout = Layout::kCompact) : layout_(layout) {}

  // Room for `bytes` more output, so that large texts are not copied as they grow.
  void reserve(std::size_t bytes);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void string(std::string_view text);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  // The shortest text that reads back as the same double ("12.5", "3.0"); null when not finite.
  void number(double value);
  void boolean(bool value);
  void null();
  // A value that is already JSON text (one read from a file and passed on as it was), written as it stands.
  void raw_value(std::string_view json_text);

  // From now on the text goes to `drain` in pieces of about `piece_bytes`, cut between values, instead of being
  // kept whole: for a large text written straight to a file. flush() hands over the rest.
  void drain_into(std::function<void(std::string_view)> drain, std::size_t piece_bytes);
  void flush();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void new_line();

  Layout layout_;
  std::string out_;
  std::function<void(std::string_view)> drain_;
  std::size_t piece_bytes_ = 0;
  std::vector<bool> container_has_members_;  // one per open object or array
  bool after_key_ = false;
};

// Appends `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace zd::json
