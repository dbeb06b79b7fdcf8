#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

// A journal: a file in a folder, "<prefix><uuid><suffix>", naming what an operation is about to change so that a
// start after a kill can settle it. Its content is a magic line, the device and inode of the folder it was written
// in, then records of a fixed number of fields, each field ended by a NUL byte (paths are bytes). Written
// atomically and private.
struct JournalKind {
  std::string_view prefix;
  std::string_view suffix;
  std::string_view magic;
  std::size_t fields_per_record;
};

// A new journal of `fields` (whole records) in `folder`.
Result<std::filesystem::path> write_journal(const std::filesystem::path& folder, const JournalKind& kind,
                                            std::span<const std::string> fields);
// Replaces the records of a journal that write_journal made with `fields`, atomically and in the same place, as
// the operation it names moves on.
Status rewrite_journal(const std::filesystem::path& journal, const JournalKind& kind,
                       std::span<const std::string> fields);
void drop_journal(const std::filesystem::path& journal);

// The journals of the kind in `folder`; the temporary files of journal writes a kill cut off are removed on the way.
std::vector<std::filesystem::path> find_journals(const std::filesystem::path& folder, const JournalKind& kind);

// What a journal holds. A journal copied with its folder (a copy, a sync, a folder handed over) names the places
// of the folder it came from, not of the one it lies in: `written_here` tells, by the folder's device and inode.
struct JournalContent {
  std::vector<std::vector<std::string>> records;  // each its fields
  bool written_here = false;
};

// The journal's content; none for a file that is not one of this kind.
std::optional<JournalContent> read_journal(const std::filesystem::path& journal, const JournalKind& kind);

}  // namespace zd
