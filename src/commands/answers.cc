#include "commands/answers.h"

#include "base/huge_pages.h"
#include "base/utf8.h"
#include "json/json_writer.h"

namespace zd {

std::string text_answer(std::string_view text) {
  // Room for the escapes too, so that a long JSON text (a tags.json of megabytes) is not copied again as the answer
  // outgrows its room; most escapes take one more byte.
  std::size_t escapes = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    escapes += static_cast<std::size_t>((byte == '"') | (byte == '\\') | (byte < 0x20));
  }
  std::string out;
  out.reserve(text.size() + escapes + 2);
  advise_huge_pages(out.data(), out.capacity());
  json::append_json_string(out, text);
  return out;
}

std::string path_answer(const std::filesystem::path& path) { return text_answer(utf8_lossy(path.native())); }

std::string number_answer(std::uint64_t number) { return std::to_string(number); }

}  // namespace zd
