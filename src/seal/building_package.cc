#include "seal/building_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>
#include <cerrno>
#include <utility>

#include "archive/assets_folder.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "seal/seal_format.h"
#include "util/file_digest.h"
#include "util/file_identity.h"
#include "util/folder_below.h"
#include "util/journal_file.h"
#include "util/no_replace_rename.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"

namespace zd::seal {
namespace {

namespace fs = std::filesystem;

// One record: the storage folder's place (three fields), its Archive, the asset id and the package's mark.
constexpr JournalKind kSealJournal{
    .prefix = "seal-", .suffix = ".journal", .magic = "ZDSEAL3\n", .fields_per_record = 6, .most_records = 1};

std::string building_name(std::string_view id) { return "." + std::string(id) + std::string(kBuildingSuffix); }

// Removes the folder `name` of the open folder with all it holds while it is the folder made, by its device and
// inode, checked again as it is opened; true once that folder is not there.
bool remove_if_made(int folder, const std::string& name, const FileIdentity& made) {
  struct stat now {};
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return identity_of(now) != made || remove_tree_at(folder, name, made);
}

}  // namespace

Result<BuildingPackage> BuildingPackage::start(const fs::path& root, const archive::Archive* archive,
                                               const std::string& id, std::span<const std::uint8_t> key) {
  const std::string_view storage_folder = archive ? archive::storage_folder(*archive) : std::string_view();
  const std::string archive_id = archive ? archive->id : std::string();
  auto assets = archive::AssetsFolder::open_for_work(root, storage_folder, archive_id);
  if (!assets) return fail(std::move(assets.error()));
  auto place = [&] {
    const std::lock_guard lock(archive::INDEX_LOCK);
    return assets->recorded_place();
  }();
  if (!place) return fail(std::move(place.error()));
  // Recorded before the folder is made, so that a kill in between leaves nothing no record names.
  std::vector<std::string> fields;
  archive::append_place_fields(fields, *place);
  fields.insert(fields.end(), {archive_id, id, sha256_hex(key)});
  auto journal = write_journal(root, kSealJournal, fields);
  if (!journal) return fail(std::move(journal.error()));
  const std::string name = building_name(id);
  const auto give_up = [&](std::string error) -> Result<BuildingPackage> {
    if (remove_own_folder(assets->descriptor(), name, kPackageKeyFileName, sha256_hex(key))) drop_journal(*journal);
    return fail(std::move(error));
  };
  if (auto made = assets->make_folder(name); !made) return give_up(std::move(made.error()));
  FileDescriptor building = open_folder_below(assets->descriptor(), name);
  struct stat made {};
  if (!building.valid() || ::fstat(building.get(), &made) != 0) return give_up(last_system_error_text());
  // Written in place, never by a rename, so that the folder holds its key or nothing at every moment; flushed as the
  // package is.
  if (auto written = write_staged_package_key(path_in_open_folder(building.get(), ""), key); !written) {
    return give_up(std::move(written.error()));
  }
  const FileDescriptor written_key(::openat(building.get(), std::string(kPackageKeyFileName).c_str(),
                                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!written_key.valid() || !full_sync(written_key.get())) return give_up(last_system_error_text());
  return BuildingPackage(std::move(*assets), std::move(building), id, made, *journal);
}

BuildingPackage::BuildingPackage(archive::AssetsFolder assets, FileDescriptor building, std::string id,
                                 struct stat made, fs::path journal)
    : assets_(std::move(assets)),
      building_(std::move(building)),
      id_(std::move(id)),
      folder_(path_in_open_folder(building_.get(), "")),
      made_(made),
      journal_(std::move(journal)) {}

BuildingPackage::BuildingPackage(BuildingPackage&& other) noexcept
    : assets_(std::move(other.assets_)),
      building_(std::move(other.building_)),
      id_(std::move(other.id_)),
      folder_(std::move(other.folder_)),
      made_(other.made_),
      journal_(std::exchange(other.journal_, {})),
      in_place_(other.in_place_) {}

BuildingPackage::~BuildingPackage() {
  if (journal_.empty()) return;
  if (remove_if_made(assets_.descriptor(), in_place_ ? id_ : building_name(id_), identity_of(made_))) {
    drop_journal(journal_);
  }
}

Status BuildingPackage::take_its_place() {
  if (auto reached = assets_.still_reached(); !reached) return reached;
  const std::string name = building_name(id_);
  if (const int failed = rename_no_replace(assets_.descriptor(), name.c_str(), assets_.descriptor(), id_.c_str());
      failed != 0) {
    return fail(system_error_text(failed));
  }
  in_place_ = true;
  return assets_.sync();
}

Status BuildingPackage::flush() const {
  if (auto synced = full_sync(building_.get()); !synced) return synced;
  return assets_.sync();
}

void BuildingPackage::filed() {
  drop_journal(journal_);
  journal_.clear();
}

void remove_interrupted_seals(const fs::path& root) {
  const std::vector<Journal> journals = find_journals(root, kSealJournal);
  if (journals.empty()) return;
  const std::lock_guard lock(archive::INDEX_LOCK);
  const auto catalogue = archive::load_index(root);
  if (!catalogue) return;
  for (const Journal& journal : journals) {
    const std::vector<std::string>& record = journal.records.front();
    const std::string& id = record[4];
    const std::string& mark = record[5];
    // No seal writes another id: the journal is damaged.
    if (!is_safe_id(id)) {
      set_journal_aside(journal.file);
      continue;
    }
    // Filed before the kill: the package is the catalogue's.
    if (std::ranges::find(catalogue->assets, id, &archive::Asset::id) != catalogue->assets.end()) {
      drop_journal(journal.file);
      continue;
    }
    const auto assets = archive::AssetsFolder::open(root, archive::place_of_fields(record), record[3]);
    // Its drive away, or another in its place: a later start settles it.
    if (!assets) continue;
    if (assets->remove_marked(building_name(id), mark) && assets->remove_marked(id, mark)) drop_journal(journal.file);
  }
}

}  // namespace zd::seal
