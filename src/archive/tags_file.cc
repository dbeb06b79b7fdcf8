#include "archive/tags_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/utf8.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/nlohmann_value_writer.h"
#include "util/read_file.h"

namespace zd::archive {

Result<std::string> read_tags_text(const std::filesystem::path& root) {
  const std::filesystem::path file = root / kTagsFileName;
  std::error_code ec;
  if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
    return std::string(kNoTagsText);
  }
  return read_text_file(file);
}

Result<nlohmann::json> parse_tags(std::string_view text) {
  // The strict reader words what is wrong and where; the checked text then goes into a value that can be changed.
  json::JsonReader reader(text);
  if (auto read = reader.read_map([&](std::string_view) { return reader.skip_value(); }); !read)
    return fail(read.error());
  if (auto finished = reader.finish(); !finished) return fail(finished.error());
  return nlohmann::json::parse(text);
}

std::string serialize_tags(const nlohmann::json& tags) {
  json::JsonWriter writer;
  json::write_nlohmann_value(writer, tags);
  return writer.take();
}

void set_asset_tags(nlohmann::json& tags, const std::string& asset_id, std::span<const std::string> given, bool merge) {
  std::vector<std::string> list;
  if (const auto present = tags.find(asset_id); merge && present != tags.end() && present->is_array()) {
    for (const nlohmann::json& tag : *present) {
      if (tag.is_string()) list.push_back(tag.get<std::string>());
    }
  }
  for (const std::string& tag : given) {
    const std::string_view cleaned = first_code_points(trim_unicode_space(tag), kTagLimit);
    if (cleaned.empty() || std::ranges::find(list, cleaned) != list.end()) continue;
    list.emplace_back(cleaned);
  }
  if (list.size() > kTagsPerAsset) list.resize(kTagsPerAsset);
  if (list.empty()) {
    tags.erase(asset_id);
  } else {
    tags[asset_id] = std::move(list);
  }
}

}  // namespace zd::archive
