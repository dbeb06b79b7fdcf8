#include "backup/backup_check.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "backup/backup_entry.h"
#include "backup/backup_format.h"
#include "base/ascii.h"
#include "base/system_error.h"
#include "json/json_reader.h"

namespace zd::backup {
namespace {

using json::FoundValue;
using json::JsonReader;

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The parts of a listed path that name folders or the file: empty parts and "." parts left out.
std::vector<std::string_view> named_parts(std::string_view listed) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= listed.size();) {
    std::size_t slash = listed.find('/', start);
    if (slash == std::string_view::npos) slash = listed.size();
    const auto part = listed.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

// What the first reading of the receipt learns: its shape, before any listed file is looked at.
struct ReceiptShape {
  bool is_backup = false;
  bool lists_files = false;
};

// Reads the whole receipt once, so that a text that is not JSON is reported before anything else.
Result<ReceiptShape> read_shape(std::string_view text) {
  JsonReader reader(text);
  ReceiptShape shape;
  if (reader.next_opens('{')) {
    bool kind_matches = false;
    auto read = reader.read_map([&](std::string_view key) -> Status {
      if (key == "kind") {
        FoundValue found;
        std::string scratch;
        if (auto value = reader.read_any(found, scratch); !value) return value;
        kind_matches = found.kind == FoundValue::Kind::kString && found.text == kReceiptKind;
        return {};
      }
      if (key == "files") shape.lists_files = reader.next_opens('[');
      return reader.skip_value();
    });
    if (!read) return fail(std::move(read.error()));
    shape.is_backup = kind_matches;
  } else if (auto skipped = reader.skip_value(); !skipped) {
    return fail(std::move(skipped.error()));
  }
  if (auto end = reader.finish(); !end) return fail(std::move(end.error()));
  return shape;
}

// A string member's text; any other value reads as the empty text.
Status read_text_or_empty(JsonReader& reader, std::string& out) {
  FoundValue found;
  std::string scratch;
  if (auto value = reader.read_any(found, scratch); !value) return value;
  out = found.kind == FoundValue::Kind::kString ? std::string(found.text) : std::string();
  return {};
}

class EntryChecker {
 public:
  explicit EntryChecker(const std::filesystem::path& folder) : folder_(folder) {}

  Status check(const std::string& listed, const std::string& expected) {
    if (is_unsafe_backup_path(listed)) return fail(unsafe_path_text(listed));
    const auto parts = named_parts(listed);
    std::filesystem::path reached = folder_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      reached /= parts[i];
      if (!is_plain_folder(reached)) return fail(not_in_plain_folder_text(listed));
    }
    // A file is hashed once however often it is listed, under whatever spelling or other hard link; each listing
    // is compared with that digest, within its own byte limit.
    const std::filesystem::path entry = folder_ / listed;
    const std::uint64_t limit = backup_entry_limit(listed);
    auto file = open_backup_entry(entry);
    if (!file) return fail(std::move(file.error()));
    struct stat info {};
    if (::fstat(file->get(), &info) != 0) return fail(last_system_error_text());
    auto known = digests_.find({info.st_dev, info.st_ino});
    if (known == digests_.end()) {
      auto digest = hash_open_backup_entry(*file, entry, limit);
      if (!digest) return fail(std::move(digest.error()));
      known = digests_.emplace(std::pair{info.st_dev, info.st_ino}, std::move(*digest)).first;
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
      return fail(too_large_text(entry.native()));
    }
    if (ascii_lower(expected) != known->second) return fail(integrity_text(listed));
    verified_.emplace(listed, known->second);
    return {};
  }

  VerifiedEntries take() { return std::move(verified_); }

 private:
  const std::filesystem::path& folder_;
  std::map<std::pair<dev_t, ino_t>, std::string> digests_;
  VerifiedEntries verified_;
};

// The second reading: each listed file in order, checked as soon as it is read.
Status check_listed_files(std::string_view text, EntryChecker& checker) {
  JsonReader reader(text);
  std::string listed;
  std::string expected;
  return reader.read_map([&](std::string_view key) -> Status {
    if (key != "files") return reader.skip_value();
    return reader.read_list([&]() -> Status {
      listed.clear();
      expected.clear();
      if (reader.next_opens('{')) {
        auto read = reader.read_map([&](std::string_view member) -> Status {
          if (member == "path") return read_text_or_empty(reader, listed);
          if (member == "sha256") return read_text_or_empty(reader, expected);
          return reader.skip_value();
        });
        if (!read) return read;
      } else if (auto skipped = reader.skip_value(); !skipped) {
        return skipped;
      }
      return checker.check(listed, expected);
    });
  });
}

}  // namespace

bool is_unsafe_backup_path(std::string_view listed) {
  if (listed.empty() || listed.front() == '/') return true;
  for (std::size_t start = 0; start <= listed.size();) {
    std::size_t slash = listed.find('/', start);
    if (slash == std::string_view::npos) slash = listed.size();
    const auto part = listed.substr(start, slash - start);
    if (part == ".." || (start == 0 && part == ".")) return true;
    start = slash + 1;
  }
  return false;
}

Result<VerifiedEntries> check_backup(const std::filesystem::path& folder) {
  if (!is_plain_folder(folder)) return fail(std::string(kNotABackupText));
  const auto receipt = read_backup_entry(folder / kReceiptFileName, kSmallEntryLimit);
  if (!receipt) return fail(std::string(kMissingReceiptText));
  const auto text = as_text(*receipt);
  const auto shape = read_shape(text);
  if (!shape) return fail(shape.error());
  if (!shape->is_backup) return fail(std::string(kNotABackupText));
  if (!shape->lists_files) return fail(std::string(kMissingReceiptText));

  EntryChecker checker(folder);
  if (auto checked = check_listed_files(text, checker); !checked) return fail(std::move(checked.error()));
  auto verified = checker.take();
  if (!verified.contains(kIndexFileName)) return fail(std::string(kMissingIndexText));
  return verified;
}

}  // namespace zd::backup
