#include "moves/move_journal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "moves/tree_removal.h"
#include "util/atomic_file.h"
#include "util/canonical_path.h"
#include "util/read_file.h"
#include "util/safe_id.h"
#include "util/uuid.h"

namespace zd::moves {
namespace {

namespace fs = std::filesystem;

// "ZDMV1\n", then for each move its asset id, source and destination, each ended by a NUL byte: paths are bytes.
constexpr std::string_view kJournalMagic = "ZDMV1\n";
constexpr std::size_t kMaxJournalBytes = 64 * 1024 * 1024;

struct Entry {
  std::string asset_id;
  fs::path source;
  fs::path destination;
};

std::optional<std::vector<Entry>> parse_journal(std::string_view bytes) {
  if (!bytes.starts_with(kJournalMagic)) return std::nullopt;
  bytes.remove_prefix(kJournalMagic.size());
  std::vector<std::string_view> fields;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    fields.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  if (fields.size() % 3 != 0) return std::nullopt;
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < fields.size(); i += 3) {
    entries.push_back({std::string(fields[i]), fs::path(fields[i + 1]), fs::path(fields[i + 2])});
  }
  return entries;
}

bool exists_unfollowed(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Settles one journalled package; false when it cannot be settled now.
bool settle(const fs::path& root, const archive::ArchiveIndex& index, const Entry& entry) {
  if (!is_safe_id(entry.asset_id)) return true;
  remove_tree(entry.destination.parent_path() / ("." + entry.asset_id + ".moving"));
  // An old copy is hidden only once its move is committed, so the catalogue never points at it; a later move of
  // the package may have put the catalogue back at the source since.
  remove_tree(removing_folder(entry.source, entry.asset_id));
  if (same_path(entry.source, entry.destination)) return true;
  const auto asset = std::ranges::find(index.assets, entry.asset_id, &archive::Asset::id);
  if (asset == index.assets.end()) return true;  // no longer catalogued: nothing points at either place
  const auto place = archive::asset_package_dir(root, index.archives, *asset);
  if (!place) return false;
  const bool at_source = exists_unfollowed(entry.source);
  const bool at_destination = exists_unfollowed(entry.destination);
  if (same_folder(*place, entry.destination)) {
    // Committed: a source still there is the old copy.
    if (at_source && at_destination) remove_tree(entry.source);
    return true;
  }
  if (same_folder(*place, entry.source)) {
    if (at_destination && at_source) {
      remove_tree(entry.destination);
    } else if (at_destination) {
      std::error_code error;
      fs::rename(entry.destination, entry.source, error);
      if (error) return false;
    }
    return true;
  }
  return false;
}

}  // namespace

Result<fs::path> write_move_journal(const fs::path& root, std::span<const AssetMove> moves) {
  std::string bytes(kJournalMagic);
  for (const AssetMove& move : moves) {
    for (const std::string& field : {move.asset.id, move.source.native(), move.destination.native()}) {
      bytes += field;
      bytes += '\0';
    }
  }
  const fs::path journal = root / (std::string(kJournalPrefix) + new_uuid_v4() + std::string(kJournalSuffix));
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (auto written = write_atomic(journal, std::span(data, bytes.size()), 0600); !written) {
    return fail(std::move(written.error()));
  }
  return journal;
}

void drop_move_journal(const fs::path& journal) {
  std::error_code ignored;
  fs::remove(journal, ignored);
}

void repair_interrupted_asset_moves(const fs::path& root) {
  std::vector<fs::path> journals;
  std::error_code error;
  for (fs::directory_iterator it(root, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kJournalPrefix) && name.ends_with(kJournalSuffix)) journals.push_back(it->path());
  }
  if (journals.empty()) return;

  std::lock_guard lock(archive::INDEX_LOCK);
  const auto index = archive::load_index(root);
  if (!index) return;
  for (const fs::path& journal : journals) {
    const auto bytes = read_file_bytes(journal, kMaxJournalBytes, FinalLink::kRefuse);
    if (!bytes) continue;
    const auto entries = parse_journal(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!entries) continue;  // not one of ours: left alone
    bool settled = true;
    // Last first, as an undo runs: a later move of the same package is put back before an earlier one.
    for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry) {
      settled = settle(root, *index, *entry) && settled;
    }
    if (settled) drop_move_journal(journal);
  }
}

}  // namespace zd::moves
