#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "archive/records.h"

namespace zd::bench {

// A catalogue of `asset_count` assets in 20 collections, each asset with a thumbnail data URL of `thumbnail_bytes`
// (none for 0), made from a fixed sequence so that every run measures the same bytes. The records are those a seal
// writes (camera photos, one in ten a video with its duration), with the optional fields in the shares users have
// them: one in five anchored, one in eight titled, one in forty described, one in ten sealed from an originals
// folder with its source path and last scan.
archive::ArchiveIndex generated_catalogue(std::size_t asset_count, std::size_t thumbnail_bytes);

// Names `version` as every asset's stored thumbnail, as a save leaves an asset whose thumbnail moved into the
// thumbnail store: the version in index.json, no data URL.
void name_stored_thumbnails(archive::ArchiveIndex& index, const std::string& version);

// A fixed sequence of pseudo-random numbers from `state`, so that every run measures the same bytes.
std::uint64_t next_random(std::uint64_t& state);
// `length` characters of `alphabet` from the sequence.
std::string random_text(std::uint64_t& state, std::string_view alphabet, std::size_t length);
// A text of a UUID's form from the sequence.
std::string uuid_like(std::uint64_t& state);
// 3 to 5 tags of one asset, from the sequence.
std::vector<std::string> chosen_tags(std::uint64_t& state);

// tags.json holding `tags`, as the program writes it: compact, keys in ascending byte order.
std::string tags_file_text(const std::map<std::string, std::vector<std::string>>& tags);

// tags.json for every asset of `index`: 3 to 5 tags each, from a fixed sequence.
std::string generated_tags(const archive::ArchiveIndex& index);

}  // namespace zd::bench
