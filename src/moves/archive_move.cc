#include "moves/archive_move.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <span>
#include <system_error>
#include <vector>

#include "archive/collections.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/assets_folder.h"
#include "archive/storage_identity.h"
#include "base/file_sync.h"
#include "base/utf8.h"
#include "json/json_writer.h"
#include "moves/check_queue.h"
#include "moves/move_journal.h"
#include "moves/moved_original.h"
#include "moves/package_copy.h"
#include "moves/tree_removal.h"
#include "original/preview.h"
#include "package/package_envelope.h"
#include "util/canonical_path.h"
#include "util/folder_below.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"

namespace zd::moves {
namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The target's "ZizaroduDava Archive" as named (the user may keep it behind a link), opened once: the one naming the
// location, never made by its path.
Result<FileDescriptor> open_target_root(const StorageTarget& target) {
  FileDescriptor storage = open_folders_below(target.folder / archive::kStorageFolderName, {});
  if (!storage.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return fail(std::string(archive::kDriveNotConnectedText));
    return fail(archive::folder_opening_error_text(errno));
  }
  // A location's mount folder left behind, or another drive in its place, is not the drive it was registered on.
  const auto named = archive::read_storage_identity_in(storage.get());
  if (!named || !*named || !(*named)->names_location(target.location_id)) {
    return fail(std::string(archive::kDriveNotConnectedText));
  }
  return storage;
}
// Where the Archive's packages are now; the drive is not asked whether it is there.
fs::path old_storage_root(const fs::path& root, const archive::Archive& archive) {
  const std::string_view folder = archive.storage_path ? trim_unicode_space(*archive.storage_path) : "";
  if (folder.empty()) return root;
  return fs::path(folder) / archive::kStorageFolderName;
}

void point_at(archive::Archive& archive, const std::optional<StorageTarget>& target) {
  if (target) {
    archive.storage_location_id = target->location_id;
    archive.storage_path = utf8_lossy(target->folder.native());
  } else {
    archive.storage_location_id.reset();
    archive.storage_path.reset();
  }
  archive.drive_online = true;
  archive.storage_writable = true;
}

struct PackageToMove {
  const archive::Asset* asset;
  fs::path source;
};

// The names of the packages not found, a few in full, so that the user knows which to look for.
std::string missing_packages_text(std::span<const std::string> filenames) {
  constexpr std::size_t kNamed = 3;
  const std::size_t named = filenames.size() > kNamed + 1 ? kNamed : filenames.size();
  std::string names;
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) names += i + 1 == named && named == filenames.size() ? " and " : ", ";
    names += filenames[i];
  }
  if (named < filenames.size()) names += " and " + std::to_string(filenames.size() - named) + " more";
  return filenames.size() == 1
             ? "Nothing was moved: the sealed copy of " + names + " is missing from this Archive's folder."
             : "Nothing was moved: the sealed copies of " + names + " are missing from this Archive's folder.";
}

// The new storage root, opened, names the Archive. A damaged file there is kept aside, and the Archives of this
// catalogue whose packages the root holds are named again with the ids the file still shows.
Status name_new_root(int storage, const fs::path& new_root, const std::string& id, const archive::ArchiveIndex& index) {
  archive::StorageIdentity added{.archives = {id}, .locations = {}};
  if (!archive::read_storage_identity_in(storage)) {
    std::ranges::copy(archive::archives_with_packages_in(new_root, index), std::back_inserter(added.archives));
  }
  return archive::name_in_open_storage_root(storage, added);
}

bool names_archive(int storage, std::string_view id) {
  const auto named = archive::read_storage_identity_in(storage);
  return named && *named && (*named)->names_archive(id);
}

// The state one Archive move leaves when it does not finish: its copies, each journalled with its device and inode
// before it was written, go again with the journal, and a start after a kill removes them
// (repair_interrupted_asset_moves); a new root that named the Archive for this move alone no longer does.
class MoveCopies {
 public:
  MoveCopies(fs::path journal, std::span<const AssetMove> moves) : journal_(std::move(journal)), moves_(moves) {}
  MoveCopies(const MoveCopies&) = delete;
  MoveCopies& operator=(const MoveCopies&) = delete;
  ~MoveCopies() {
    if (!saved_) {
      for (const AssetMove& move : moves_) {
        if (!move.copy_identity) continue;
        (void)move.to->remove_folder(move.copy_name, *move.copy_identity);
        (void)move.to->remove_folder(move.asset.id, *move.copy_identity);
      }
      if (unname_) (void)archive::unname_archive_in_open_storage_root(unname_->first->storage_descriptor(), unname_->second);
    }
    drop_move_journal(journal_);
  }

  void named(std::shared_ptr<const archive::AssetsFolder> new_root, std::string archive_id) {
    unname_.emplace(std::move(new_root), std::move(archive_id));
  }
  void saved() { saved_ = true; }

 private:
  fs::path journal_;
  std::span<const AssetMove> moves_;
  std::optional<std::pair<std::shared_ptr<const archive::AssetsFolder>, std::string>> unname_;
  bool saved_ = false;
};

}  // namespace

void emit_archive_move_progress(EventSink& events, const ArchiveMoveProgress& progress) {
  json::JsonWriter payload;
  payload.begin_object();
  payload.key("archiveId");
  payload.string(progress.archive_id);
  payload.key("name");
  payload.string(progress.name);
  payload.key("filename");
  payload.string(progress.filename);
  payload.key("step");
  payload.string(progress.step);
  payload.key("done");
  payload.unsigned_integer(progress.done);
  payload.key("total");
  payload.unsigned_integer(progress.total);
  payload.end_object();
  events.emit(kArchiveMoveEvent, payload.take());
}

Result<archive::Archive> move_archive_storage(const fs::path& root, std::string_view archive_id,
                                              const std::optional<StorageTarget>& target, KeyStore& store,
                                              EventSink& events, const proof_format::KeyDerivation& derivation) {
  if (!is_safe_id(archive_id)) return fail(std::string(archive::kArchiveUnknownText));
  std::lock_guard lock(archive::INDEX_LOCK);
  auto index = archive::load_index(root);
  if (!index) return fail(std::move(index.error()));
  const auto found = std::ranges::find(index->archives, archive_id, &archive::Archive::id);
  if (found == index->archives.end()) return fail(std::string(archive::kArchiveUnknownText));
  archive::Archive record = *found;

  fs::path new_root = root;
  std::optional<FileDescriptor> target_storage;
  if (target) {
    if (!is_folder(target->folder)) return fail(std::string(archive::kDriveNotConnectedText));
    if (auto writable = archive::check_writable(target->folder); !writable) return fail(std::move(writable.error()));
    auto opened = open_target_root(*target);
    if (!opened) return fail(std::move(opened.error()));
    target_storage = std::move(*opened);
    new_root = target->folder / archive::kStorageFolderName;
  }
  const fs::path old_root = old_storage_root(root, record);
  const bool has_assets =
      std::ranges::find(index->assets, record.id, &archive::Asset::archive_id) != index->assets.end();
  if (has_assets && !archive::drive_online(record)) return fail(std::string(archive::kDriveNotConnectedText));

  if (same_path(old_root, new_root)) {
    if (target_storage) {
      if (auto named = name_new_root(target_storage->get(), new_root, record.id, *index); !named) {
        return fail(std::move(named.error()));
      }
    }
    point_at(*found, target);
    if (auto saved = archive::save_index(root, *index); !saved) return fail(std::move(saved.error()));
    return *found;
  }

  std::shared_ptr<const archive::AssetsFolder> from;
  if (has_assets) {
    auto opened = archive::AssetsFolder::open_for_work(root, archive::storage_folder(record), record.id, false);
    if (!opened) return fail(std::move(opened.error()));
    from = std::make_shared<const archive::AssetsFolder>(std::move(*opened));
  } else if (!archive::storage_folder(record).empty()) {
    // An empty Archive leaves its drive too, when that drive is here and names it.
    if (auto opened = archive::AssetsFolder::open(root, archive::storage_folder(record), record.id)) {
      from = std::make_shared<const archive::AssetsFolder>(std::move(*opened));
    }
  }
  std::vector<PackageToMove> packages;
  std::vector<std::string> missing;
  for (const archive::Asset& asset : index->assets) {
    if (asset.archive_id != record.id) continue;
    auto source = archive::default_package_dir(old_root, asset.id);
    if (!source) return fail(std::move(source.error()));
    if (from->holds_folder(asset.id)) {
      packages.push_back({&asset, std::move(*source)});
    } else {
      missing.push_back(asset.filename);
    }
  }
  if (!missing.empty()) return fail(missing_packages_text(missing));

  // The new root's assets folder is made through the root opened, never by path.
  auto opened_to = target_storage ? archive::AssetsFolder::in_storage_root(root, target->folder.native(),
                                                                           std::move(*target_storage))
                                  : archive::AssetsFolder::open_for_work(root, "", record.id);
  if (!opened_to) return fail(std::move(opened_to.error()));
  const auto to = std::make_shared<const archive::AssetsFolder>(std::move(*opened_to));

  std::vector<AssetMove> moves;
  for (const PackageToMove& package : packages) {
    moves.push_back({.asset = *package.asset,
                     .source = package.source,
                     .destination = new_root / archive::kAssetsFolderName / package.asset->id,
                     .destination_archive_id = record.id,
                     .from = from,
                     .to = to});
    if (auto source = find_source(moves.back()); !source) {
      return fail(missing_packages_text(std::span(&package.asset->filename, 1)));
    }
    if (auto free = check_place_free(moves.back()); !free) return fail(std::move(free.error()));
  }
  auto journal = write_move_journal(root, moves);
  if (!journal) return fail(std::move(journal.error()));
  MoveCopies copies(*journal, moves);
  // The new root names the Archive before anything is put there, so that a repair after a kill finds its copies on
  // this Archive's drive only.
  if (target) {
    const bool named_before = names_archive(to->storage_descriptor(), record.id);
    if (auto named = name_new_root(to->storage_descriptor(), new_root, record.id, *index); !named) {
      return fail(nothing_moved_text(named.error()));
    }
    if (!named_before) copies.named(to, record.id);
  }

  const auto total = static_cast<std::uint32_t>(packages.size());
  const auto emit = [&](std::string_view filename, std::string_view step, std::uint32_t done) {
    emit_archive_move_progress(events, {record.id, record.name, std::string(filename), step, done, total});
  };
  // Each package is checked beside the copying of the next ones. The events keep their order: "copying" i once
  // its copy has started, "checking" i once it is copied, "checking" i + 1 once its check passed.
  std::uint32_t started = 0;
  std::uint32_t copied = 0;
  std::uint32_t checked = 0;
  std::uint32_t emitted = 0;
  const auto emit_reached = [&] {
    for (; emitted < 3 * total; ++emitted) {
      const std::uint32_t i = emitted / 3;
      const std::uint32_t step = emitted % 3;
      if (i >= (step == 0 ? started : step == 1 ? copied : checked)) return;
      emit(packages[i].asset->filename, step == 0 ? "copying" : "checking", step == 2 ? i + 1 : i);
    }
  };
  CheckQueue checks;
  const auto take_oldest = [&]() -> Status {
    if (auto passed = checks.take_oldest(); !passed) return passed;
    ++checked;
    emit_reached();
    return {};
  };
  // A failure is answered once the checks of the packages before it are in, so that the first to fail speaks.
  const auto take_all = [&]() -> Status {
    while (!checks.empty()) {
      if (auto passed = take_oldest(); !passed) return passed;
    }
    return {};
  };
  const auto stop = [&](std::string error) -> Result<archive::Archive> {
    if (auto earlier = take_all(); !earlier) return fail(std::move(earlier.error()));
    return fail(std::move(error));
  };
  for (std::uint32_t i = 0; i < total; ++i) {
    AssetMove& move = moves[i];
    ++started;
    emit_reached();
    // A package already in place through a link is never copied onto itself.
    const bool in_place = stays_in_place(move);
    if (!in_place) {
      if (auto made = make_copy_folder(*journal, move); !made) return stop(nothing_moved_text(made.error()));
      move.outcome = MoveOutcome::kCopied;
      if (auto copied_tree = copy_package_tree(move.from->path_of(move.asset.id), moving_folder(move));
          !copied_tree) {
        return stop(nothing_moved_text(copied_tree.error()));
      }
    }
    ++copied;
    emit_reached();
    const fs::path copy = in_place ? move.to->path_of(move.asset.id) : moving_folder(move);
    if (auto opened = open_package(copy); !opened) return stop(std::move(opened.error()));
    auto check = check_moved_original(store, copy, move.asset.sha256, derivation);
    if (!check) return stop(std::move(check.error()));
    while (checks.full() || (!checks.empty() && checks.oldest_done())) {
      if (auto passed = take_oldest(); !passed) return fail(passed.error());
    }
    // The copy's writes start beside the next copies, so that the flush before the commit finds little left; a
    // checked copy takes its place.
    checks.start([check = std::move(*check), copy, in_place, &move]() -> Status {
      start_writeback(copy);
      if (auto passed = check(); !passed) return passed;
      return in_place ? Status() : place_copy(move);
    });
  }
  if (auto passed = take_all(); !passed) return fail(passed.error());
  // The copies reach the device, with one flush of their drive, before the catalogue points at them.
  if (total > 0) {
    if (auto flushed = sync_file_system(to->path_of("")); !flushed) return fail(nothing_moved_text(flushed.error()));
  }
  for (const AssetMove& move : moves) {
    if (!stays_in_place(move) && !moved_package_in_place(move)) {
      return fail(moved_package_gone_text(move.asset.filename));
    }
  }
  if (auto reached = ends_still_reached(moves); !reached) return fail(std::move(reached.error()));
  const auto switched = std::ranges::find(index->archives, archive_id, &archive::Archive::id);
  if (switched == index->archives.end()) return fail(std::string(archive::kArchiveUnknownText));
  point_at(*switched, target);
  if (auto saved = archive::save_index(root, *index); !saved) return fail(std::move(saved.error()));
  copies.saved();
  const archive::Archive saved_record = *switched;

  // Each moved asset's decrypted preview goes with its old place.
  std::vector<OwnedTree> sources;
  for (const AssetMove& move : moves) {
    if (stays_in_place(move)) continue;
    sources.push_back({move.from, move.asset.id, move.source_identity});
    original::remove_asset_preview(root, move.asset.id);
  }
  remove_trees(sources);
  // The drive left behind no longer names the Archive; every other Archive it names stays.
  if (from && !archive::storage_folder(record).empty()) {
    (void)archive::unname_archive_in_open_storage_root(from->storage_descriptor(), record.id);
  }
  emit_archive_move_progress(events, {saved_record.id, saved_record.name, "", "done", total, total});
  return saved_record;
}

}  // namespace zd::moves
