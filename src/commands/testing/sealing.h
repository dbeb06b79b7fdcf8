#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"
#include "commands/testing/command_fixture.h"

namespace zd::testing {

// A file sealed through the program, as its catalogue filed it.
struct SealedFile {
  archive::Asset asset;
  std::filesystem::path source;   // the file that was sealed
  std::filesystem::path package;  // its package folder
};

// Where a test seals: the Archive `archive_id`, or else the collection by id and name (made with its first
// Archive when missing).
struct SealTarget {
  std::string collection_id = "tests";
  std::string collection_name = "Tests";
  std::optional<std::string> archive_id{};
};

// Grants `file` as a drop does and seals it through the program's seal_media_file; the command's error text when
// it fails.
Result<SealedFile> seal_through_command(CommandFixture& program, const std::filesystem::path& file,
                                        const SealTarget& target = {});

// Writes `content` into a new file named `filename` in a fresh folder outside HOME, then seals it so.
Result<SealedFile> seal_new_file(CommandFixture& program, std::string_view filename, std::string_view content,
                                 const SealTarget& target = {});

}  // namespace zd::testing
