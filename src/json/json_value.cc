#include "json/json_value.h"

#include "base/json_parse.h"
#include "json/json_reader.h"

namespace zd::json {

Result<nlohmann::json> read_json_value(std::string_view text) {
  JsonReader reader(text);
  if (auto read = reader.skip_value(); !read) return fail(std::move(read.error()));
  if (auto finished = reader.finish(); !finished) return fail(std::move(finished.error()));
  // The strict reader has passed it, so nlohmann reads the same value.
  auto value = parse_json(text, kMaxNesting);
  if (!value) return fail("The JSON text could not be read.");
  return std::move(*value);
}

}  // namespace zd::json
