#include "json/ascii_json.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "json/unicode_escape.h"

namespace zd {
namespace {

// Shorter ASCII runs are gathered with the escapes around them, so that `emit` sees few small pieces.
constexpr std::size_t kGatheredRun = 256;
// Once the gathered buffer reaches this size it is handed out, which bounds its growth on text
// with many escapes.
constexpr std::size_t kGathered = 64 * 1024;

void write_valid(std::string_view text, const std::function<void(std::string_view)>& emit) {
  const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  std::string gathered;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto next = std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(), is_ascii);
    const auto run_end = static_cast<std::size_t>(next - text.begin());
    const std::string_view run = text.substr(pos, run_end - pos);
    if (run.size() >= kGatheredRun) {
      // The gathered bytes come before the run in the text, so they must be emitted first to keep
      // the output in order.
      if (!gathered.empty()) emit(gathered);
      gathered.clear();
      emit(run);
    } else {
      gathered.append(run);
    }
    if (run_end == text.size()) break;
    const CodePoint point = decode_code_point(text, run_end);
    if (point.value > 0xFFFF) {
      // For U+1F600, above = 0xF600, so the pair is 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
      // 0xDE00.
      const char32_t above = point.value - 0x10000;
      json::append_unicode_escape(gathered, 0xD800 + (above >> 10));
      json::append_unicode_escape(gathered, 0xDC00 + (above & 0x3FF));
    } else {
      json::append_unicode_escape(gathered, point.value);
    }
    if (gathered.size() >= kGathered) {
      emit(gathered);
      gathered.clear();
    }
    pos = run_end + point.length;
  }
  if (!gathered.empty()) emit(gathered);
}

}  // namespace

void write_ascii_json(std::string_view text, const std::function<void(std::string_view)>& emit) {
  if (is_valid_utf8(text)) return write_valid(text, emit);
  // Long runs are then views into the lossy copy, which lives only until this call returns.
  write_valid(utf8_lossy(text), emit);
}

}  // namespace zd
