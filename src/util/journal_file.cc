#include "util/journal_file.h"

#include <sys/stat.h>

#include <system_error>

#include "base/system_error.h"
#include "util/atomic_file.h"
#include "util/read_file.h"
#include "util/uuid.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxJournalBytes = 64 * 1024 * 1024;

bool is_journal_name(std::string_view name, const JournalKind& kind) {
  return name.starts_with(kind.prefix) && name.ends_with(kind.suffix);
}

// "<device>:<inode>" of the folder, as the journal records it.
std::optional<std::string> folder_identity(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// Takes the next NUL-ended field off `text`; none when no NUL ends it.
std::optional<std::string_view> take_field(std::string_view& text) {
  const std::size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view field = text.substr(0, end);
  text.remove_prefix(end + 1);
  return field;
}

// The journal's bytes: the magic line, the identity of `folder`, then every field ended by a NUL byte.
Result<std::string> journal_bytes(const fs::path& folder, const JournalKind& kind,
                                  std::span<const std::string> fields) {
  const auto identity = folder_identity(folder);
  if (!identity) return fail(last_system_error_text());
  std::string bytes(kind.magic);
  bytes += *identity;
  bytes += '\0';
  for (const std::string& field : fields) {
    bytes += field;
    bytes += '\0';
  }
  return bytes;
}

Status write_journal_bytes(const fs::path& journal, const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return write_atomic(journal, std::span(data, bytes.size()), 0600);
}

}  // namespace

Result<fs::path> write_journal(const fs::path& folder, const JournalKind& kind, std::span<const std::string> fields) {
  const auto bytes = journal_bytes(folder, kind, fields);
  if (!bytes) return fail(bytes.error());
  const fs::path journal = folder / (std::string(kind.prefix) + new_uuid_v4() + std::string(kind.suffix));
  if (auto written = write_journal_bytes(journal, *bytes); !written) return fail(std::move(written.error()));
  return journal;
}

Status rewrite_journal(const fs::path& journal, const JournalKind& kind, std::span<const std::string> fields) {
  const auto bytes = journal_bytes(journal.parent_path(), kind, fields);
  if (!bytes) return fail(bytes.error());
  return write_journal_bytes(journal, *bytes);
}

void drop_journal(const fs::path& journal) {
  std::error_code ignored;
  fs::remove(journal, ignored);
}

std::vector<fs::path> find_journals(const fs::path& folder, const JournalKind& kind) {
  remove_interrupted_atomic_writes(folder, [&](std::string_view name) { return is_journal_name(name, kind); });
  std::vector<fs::path> journals;
  std::error_code error;
  for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    if (is_journal_name(it->path().filename().native(), kind)) journals.push_back(it->path());
  }
  return journals;
}

std::optional<JournalContent> read_journal(const fs::path& journal, const JournalKind& kind) {
  const auto bytes = read_file_bytes(journal, kMaxJournalBytes, FinalLink::kRefuse);
  if (!bytes) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!text.starts_with(kind.magic)) return std::nullopt;
  text.remove_prefix(kind.magic.size());
  const auto identity = take_field(text);
  if (!identity) return std::nullopt;
  JournalContent content;
  content.written_here = folder_identity(journal.parent_path()) == *identity;
  while (!text.empty()) {
    if (content.records.empty() || content.records.back().size() == kind.fields_per_record) {
      content.records.emplace_back();
    }
    const auto field = take_field(text);
    if (!field) return std::nullopt;
    content.records.back().emplace_back(*field);
  }
  if (!content.records.empty() && content.records.back().size() != kind.fields_per_record) return std::nullopt;
  return content;
}

}  // namespace zd
