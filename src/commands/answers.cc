#include "commands/answers.h"

#include "base/utf8.h"
#include "json/json_writer.h"

namespace zd {

std::string text_answer(std::string_view text) {
  std::string out;
  json::append_json_string(out, text);
  return out;
}

std::string path_answer(const std::filesystem::path& path) { return text_answer(utf8_lossy(path.native())); }

std::string number_answer(std::uint64_t number) { return std::to_string(number); }

}  // namespace zd
