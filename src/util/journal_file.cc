#include "util/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <expected>
#include <system_error>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "util/app_data_dir.h"
#include "util/atomic_file.h"
#include "util/file_identity.h"
#include "util/no_replace_rename.h"
#include "util/private_folder.h"
#include "util/read_file.h"
#include "util/uuid.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxJournalBytes = 64 * 1024 * 1024;
// A record is small: its fields are ids, identities and paths (PATH_MAX bytes at most).
constexpr std::size_t kMaxJournalFieldBytes = 4096;
// A journal that is damaged is renamed with this added, out of the way of every later start.
constexpr std::string_view kDamagedSuffix = ".damaged";

bool is_journal_name(std::string_view name, const JournalKind& kind) {
  return name.starts_with(kind.prefix) && name.ends_with(kind.suffix);
}

Result<fs::path> journals_folder(const JournalKind& kind) {
  auto data_dir = app_data_dir();
  if (!data_dir) return fail(std::move(data_dir.error()));
  fs::path folder = *data_dir / kind.folder;
  if (auto made = create_private_folders(folder); !made) return fail(std::move(made.error()));
  return folder;
}

// The root as a journal records it (lasting_identity_text), and as journals were written before, by device and inode.
struct RootIdentity {
  std::string recorded;
  std::string legacy;
};

std::optional<RootIdentity> root_identity(const fs::path& root) {
  const FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto identity = folder.valid() ? identity_of_open(folder.get()) : std::nullopt;
  if (!identity) return std::nullopt;
  return RootIdentity{lasting_identity_text(folder.get()), identity_text(*identity)};
}

std::string record_bytes(std::span<const std::string> fields) {
  std::string bytes;
  for (const std::string& field : fields) {
    bytes += field;
    bytes += '\0';
  }
  return bytes;
}

// Takes the next NUL-ended field off `text`; none when no NUL ends it.
std::optional<std::string_view> take_field(std::string_view& text) {
  const std::size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view field = text.substr(0, end);
  text.remove_prefix(end + 1);
  return field;
}

// A journal's bytes: the magic line, the identity of the root it is for, then every field ended by a NUL byte.
std::string journal_bytes(const JournalKind& kind, std::string_view identity, std::span<const std::string> fields) {
  std::string bytes(kind.magic);
  bytes += identity;
  bytes += '\0';
  bytes += record_bytes(fields);
  return bytes;
}

Status write_journal_bytes(const fs::path& journal, const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return write_atomic(journal, std::span(data, bytes.size()), 0600);
}

struct JournalText {
  std::string identity;  // of the root it was written for
  std::vector<std::vector<std::string>> records;
};

// Why a journal was not read: it is none of this kind, or it is one that is damaged.
enum class Unread : std::uint8_t { kOtherKind, kDamaged };

// What a journal holds. A last record left incomplete is one a kill cut off while it was added; a field or a count
// of records past its bound, or a record of empty fields alone (every record names an id or a path), is damage,
// found before any record is built.
std::expected<JournalText, Unread> read_journal_text(const fs::path& journal, const JournalKind& kind) {
  const auto bytes = read_file_bytes(journal, kMaxJournalBytes, FinalLink::kRefuse);
  if (!bytes) return std::unexpected(Unread::kOtherKind);
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!text.starts_with(kind.magic)) return std::unexpected(Unread::kOtherKind);
  text.remove_prefix(kind.magic.size());
  const auto written_for = take_field(text);
  if (!written_for) return std::unexpected(Unread::kOtherKind);
  std::size_t fields = 0;
  bool record_empty = true;
  for (std::string_view rest = text; const auto field = take_field(rest); ++fields) {
    if (field->size() > kMaxJournalFieldBytes || fields / kind.fields_per_record >= kind.most_records) {
      return std::unexpected(Unread::kDamaged);
    }
    record_empty = record_empty && field->empty();
    if ((fields + 1) % kind.fields_per_record != 0) continue;
    if (record_empty) return std::unexpected(Unread::kDamaged);
    record_empty = true;
  }
  if (kind.most_records == 1 && fields != kind.fields_per_record) return std::unexpected(Unread::kDamaged);
  JournalText content{.identity = std::string(*written_for), .records = {}};
  content.records.reserve(fields / kind.fields_per_record);
  std::vector<std::string> record;
  while (const auto field = take_field(text)) {
    record.emplace_back(*field);
    if (record.size() == kind.fields_per_record) content.records.push_back(std::exchange(record, {}));
  }
  return content;
}

}  // namespace

void set_journal_aside(const fs::path& journal) {
  fs::path aside = journal;
  aside += kDamagedSuffix;
  (void)rename_no_replace(AT_FDCWD, journal.c_str(), AT_FDCWD, aside.c_str());
}

Result<fs::path> write_journal(const fs::path& root, const JournalKind& kind, std::span<const std::string> fields) {
  const auto identity = root_identity(root);
  if (!identity) return fail(last_system_error_text());
  auto folder = journals_folder(kind);
  if (!folder) return fail(std::move(folder.error()));
  const fs::path journal = *folder / (std::string(kind.prefix) + new_uuid_v4() + std::string(kind.suffix));
  if (auto written = write_journal_bytes(journal, journal_bytes(kind, identity->recorded, fields)); !written) {
    return fail(std::move(written.error()));
  }
  return journal;
}

Status rewrite_journal(const fs::path& journal, const JournalKind& kind, std::span<const std::string> fields) {
  const auto content = read_journal_text(journal, kind);
  if (!content) return fail(std::string("The record of the work under way could not be read again."));
  return write_journal_bytes(journal, journal_bytes(kind, content->identity, fields));
}

Status append_journal(const fs::path& journal, std::span<const std::string> fields) {
  const FileDescriptor file(::open(journal.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return fail(last_system_error_text());
  const std::string bytes = record_bytes(fields);
  return write_all(file.get(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void drop_journal(const fs::path& journal) {
  std::error_code ignored;
  fs::remove(journal, ignored);
}

std::vector<Journal> find_journals(const fs::path& root, const JournalKind& kind) {
  std::vector<Journal> journals;
  const auto identity = root_identity(root);
  const auto folder = journals_folder(kind);
  if (!identity || !folder) return journals;
  remove_interrupted_atomic_writes(*folder, [&](std::string_view name) { return is_journal_name(name, kind); });
  std::error_code error;
  for (fs::directory_iterator it(*folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    if (!is_journal_name(it->path().filename().native(), kind)) continue;
    auto content = read_journal_text(it->path(), kind);
    if (!content && content.error() == Unread::kDamaged) set_journal_aside(it->path());
    if (content && (content->identity == identity->recorded || content->identity == identity->legacy)) {
      journals.push_back({it->path(), std::move(content->records)});
    }
  }
  return journals;
}

}  // namespace zd
