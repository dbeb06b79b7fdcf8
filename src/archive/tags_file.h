#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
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

// Far above the tags of millions of assets (a million, each with a few tags, take some 60 MB), and small enough that
// the answer of the whole file, escaped, stays within memory.
inline constexpr std::size_t kMaxTagsFileBytes = 128u << 20;
inline constexpr std::string_view kTagsLinkText = "The Archive's tags.json is a link, which is never read.";
inline constexpr std::string_view kTagsTooLargeText = "The Archive's tags.json is larger than 128 MiB.";
inline constexpr std::string_view kTagsControlCharacterText =
    "The Archive's tags.json holds a control character, which no JSON text holds.";
// The longest value of an entry a text in another form than the writer's may hold: a list of 200 tags of 40
// characters, each written as an escaped pair of surrogates, with room for another writer's white space. Only a value
// within it is read when the file is written again.
inline constexpr std::size_t kMaxTagsValueBytes = 128 * 1024;
inline constexpr std::string_view kTagsEntryTooLongText =
    "The Archive's tags.json holds an entry longer than any list of tags, so it is not changed.";

// The file's text, read as every file of the Archive is, never through a link; "{}" when there is none. A link in its
// place, a file past the bound or one holding a control character other than a tab or a line end (as a hole of NUL
// bytes does) answers a text that says so; any other failure to read it answers its text.
Result<std::string> read_tags_text(const std::filesystem::path& root);

// The text with the entry of `asset_id` set to `given` (merged after the texts of its present list when `merge`):
// each tag trimmed and cut to 40 characters, empty ones and repeats dropped, at most 200 kept. An empty list removes
// the entry. The whole object is written compact, keys in ascending byte order: a text in another form is written
// again, each entry read alone, and one whose value is longer than kMaxTagsValueBytes (or a merge into such a value)
// answers kTagsEntryTooLongText. A text that is not one JSON object answers the reader's text.
Result<std::string> with_asset_tags(std::string_view text, std::string_view asset_id, std::span<const std::string> given,
                                    bool merge);

// The text without the entry of `asset_id`, written as with_asset_tags writes; nullopt when it has none. A text that
// is not one JSON object answers the reader's text.
Result<std::optional<std::string>> without_asset_tags(std::string_view text, std::string_view asset_id);

}  // namespace zd::archive
