#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "archive/records.h"
#include "json/json_writer.h"

namespace zd::archive {

// One writer per record, the same for index.json (pretty layout) and command answers (compact layout):
// keys in record order, absent optionals left out (an asset always carries anchorReference and
// thumbnailDataUrl, null when absent), empty custom-field lists left out, everything else written. A thumbnail in
// the store is named by its version in index.json (storedThumbnail) and by its address (thumbnail_address) in the
// thumbnailDataUrl of an answer; a record for anyone but the pages carries its data URL
// (serialize_outward_index_into).
void write_library(json::JsonWriter& writer, const Library& library);
void write_collection(json::JsonWriter& writer, const Collection& collection);
void write_archive(json::JsonWriter& writer, const Archive& archive);
void write_asset(json::JsonWriter& writer, const Asset& asset);

// The "durationSeconds" entry: the key, then the number, or null when it is not finite. Callers write it
// only when a duration is present.
void write_duration_seconds(json::JsonWriter& writer, double seconds);

// The bytes of index.json: the file layout, without a line break at the end.
std::string serialize_index(const ArchiveIndex& index);
// The same bytes, handed to `drain` in pieces of about a megabyte as they are made.
void serialize_index_into(const ArchiveIndex& index, const std::function<void(std::string_view)>& drain);
// index.json as it leaves the program (a backup's): without storedThumbnail, each stored thumbnail inline as the
// data URL it was, read from the store under `archive_root` one at a time (or from the package's own thumbnail.jpg,
// its folder found among `archives`, when the store's file is missing or torn); the same bytes as before the store.
void serialize_outward_index_into(const ArchiveIndex& index, const std::filesystem::path& archive_root,
                                  std::span<const Archive> archives,
                                  const std::function<void(std::string_view)>& drain);

// Command answers, in the compact layout.
std::string answer_json(const Library& library);
std::string answer_json(const Collection& collection);
std::string answer_json(const Archive& archive);
std::string answer_json(const Asset& asset);
std::string answer_json(std::span<const Asset> assets);
std::string answer_json(const ArchiveIndex& index);
// The same answer from a catalogue that is used up by it: each asset is let go of once written, and the memory it held
// given back to the system as the answer grows, so that a large catalogue and its whole answer are never held at
// once.
std::string answer_json(ArchiveIndex&& index);

}  // namespace zd::archive
