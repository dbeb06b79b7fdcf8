#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zd::archive {

// tags.json beside index.json: an object from asset ids to lists of tag texts, compact, keys in ascending byte order,
// replaced whole. Read and written only under INDEX_LOCK.

inline constexpr std::string_view kTagsFileName = "tags.json";
inline constexpr std::string_view kNoTagsText = "{}";
inline constexpr std::size_t kTagLimit = 40;
inline constexpr std::size_t kTagsPerAsset = 200;

// The file's text; "{}" when there is none. Any other failure to read it answers its text.
Result<std::string> read_tags_text(const std::filesystem::path& root);

// The object the text holds. A text that is not one JSON object answers the reader's text.
Result<nlohmann::json> parse_tags(std::string_view text);

// The compact text of the object, keys in ascending byte order.
std::string serialize_tags(const nlohmann::json& tags);

// Sets the entry of `asset_id` to `given` (merged after the texts of its present list when `merge`): each tag trimmed
// and cut to 40 characters, empty ones and repeats dropped, at most 200 kept. An empty list removes the entry.
void set_asset_tags(nlohmann::json& tags, const std::string& asset_id, std::span<const std::string> given, bool merge);

}  // namespace zd::archive
