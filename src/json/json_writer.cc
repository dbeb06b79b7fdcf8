/*
 * Produces JSON text by appending to one string. Each value call first runs before_value, which
 * writes the comma and, in pretty layout, the line break and indent that its container needs,
 * using a stack with one has-members flag per open container. key() sets a flag so that the value
 * after it gets no separator. In drain mode the buffer goes to the callback whenever it has
 * reached the piece size at the start of a key or value, so pieces are cut only there.
 */
#include "json/json_writer.h"

#include <charconv>
#include <cmath>

#include "base/huge_pages.h"
#include "base/utf8.h"
#include "json/number_text.h"
#include "json/string_scan.h"
#include "json/unicode_escape.h"

namespace zd::json {

// Plain bytes are copied a run at a time, up to the next byte that needs an escape. Each run
// holding non-ASCII bytes is checked as UTF-8 on its own, so in "\xFF\xC3\n\xE2\x82" the runs
// before and after the newline are replaced separately.
void append_json_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  std::size_t at = 0;
  while (at < text.size()) {
    bool non_ascii = false;
    const std::size_t stop = find_string_stop(text.data(), at, text.size(), non_ascii);
    const std::string_view run = text.substr(at, stop - at);
    // Non-ASCII is written as is, but only as well-formed UTF-8: a stray byte would make the whole
    // text unreadable (a catalogue could not be loaded again), so it becomes U+FFFD.
    if (non_ascii && !is_valid_utf8(run)) {
      out.append(utf8_lossy(run));
    } else {
      out.append(run);
    }
    if (stop == text.size()) break;
    const char special = text[stop];
    switch (special) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: append_unicode_escape(out, static_cast<unsigned char>(special));
    }
    at = stop + 1;
  }
  out.push_back('"');
}

void JsonWriter::reserve(std::size_t bytes) {
  out_.reserve(out_.size() + bytes);
  // A catalogue with thumbnails is hundreds of megabytes, written in one go.
  advise_huge_pages(out_.data(), out_.capacity());
}

void JsonWriter::drain_into(std::function<void(std::string_view)> drain, std::size_t piece_bytes) {
  drain_ = std::move(drain);
  piece_bytes_ = piece_bytes;
  out_.reserve(piece_bytes_);
}

void JsonWriter::flush() {
  if (!drain_) return;
  if (!out_.empty()) drain_(out_);
  out_.clear();
}

void JsonWriter::new_line() {
  out_.push_back('\n');
  // Two spaces per open container. close() pops before calling this, so a closing bracket lines up
  // with its opener.
  out_.append(2 * container_has_members_.size(), ' ');
}

void JsonWriter::before_value() {
  if (drain_ && out_.size() >= piece_bytes_) flush();
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value has no container and so no separator.
  if (container_has_members_.empty()) return;
  if (container_has_members_.back()) out_.push_back(',');
  container_has_members_.back() = true;
  if (layout_ == Layout::kPretty) new_line();
}

void JsonWriter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  container_has_members_.push_back(false);
}

void JsonWriter::close(char bracket) {
  // An empty container gets no line break inside, so it is written as {} or [].
  const bool had_members = container_has_members_.back();
  container_has_members_.pop_back();
  if (had_members && layout_ == Layout::kPretty) new_line();
  out_.push_back(bracket);
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.append(layout_ == Layout::kPretty ? std::string_view(": ") : std::string_view(":"));
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonWriter::integer(std::int64_t value) {
  before_value();
  // 24 bytes hold the longest 64-bit values: the int64 minimum and the uint64 maximum are both 20
  // characters.
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void JsonWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  before_value();
  append_double(out_, value);
}

void JsonWriter::raw_value(std::string_view json_text) {
  before_value();
  out_.append(json_text);
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_.append(value ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::null() {
  before_value();
  out_.append("null");
}

}  // namespace zd::json
