#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// Reads a whole catalogue text (index.json, or the index.json of a backup). Checks JSON types only and
// repairs nothing; the error text names the fault and ends with " at line {line} column {column}".
Result<ArchiveIndex> parse_index(std::string_view text);
// The same, with the thumbnails kept as views of `text` rather than copied out of it: the catalogue holds `text` for
// as long as any of them lives.
Result<ArchiveIndex> parse_index(std::shared_ptr<const std::string> text);

}  // namespace zd::archive
