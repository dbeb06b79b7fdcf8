#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// Reads a whole catalogue text (index.json, or the index.json of a backup). Checks JSON types only and
// repairs nothing; the error text names the fault and ends with " at line {line} column {column}".
Result<ArchiveIndex> parse_index(std::string_view text);
// The same, with the thumbnails kept as views of `text` rather than copied out of it: the catalogue holds `owner`,
// which keeps `text` alive, for as long as any of them lives.
Result<ArchiveIndex> parse_index(std::shared_ptr<const void> owner, std::string_view text);
Result<ArchiveIndex> parse_index(std::shared_ptr<const std::string> text);
// The same for bytes not yet known to be UTF-8 (a mapped file's): bytes that are not give kNotUtf8Text, as a read of
// the file as text would. Checked along the parse, not in a pass of their own: a catalogue is a hundred megabytes.
// `assets_read_up_to`, when given, is told after each asset how many bytes the parse has passed.
Result<ArchiveIndex> parse_index_bytes(std::shared_ptr<const void> owner, std::string_view bytes,
                                       std::function<void(std::size_t)> assets_read_up_to = {});
// The same without the assets: the asset list is checked as JSON and passed over, and comes back empty. For a
// reader that wants only the libraries, collections and Archives, a small part of the text.
Result<ArchiveIndex> parse_index_heads(std::string_view bytes);

}  // namespace zd::archive
