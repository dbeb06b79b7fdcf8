#include "seal/building_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "archive/assets_folder.h"
#include "archive/drives.h"
#include "archive/package_dirs.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "seal/seal_format.h"
#include "util/app_data_dir.h"
#include "util/file_identity.h"
#include "util/folder_below.h"
#include "util/journal_file.h"
#include "util/no_replace_rename.h"
#include "util/safe_id.h"
#include "util/tree_removal.h"

namespace zd::seal {
namespace {

namespace fs = std::filesystem;

// One record: the storage root as named, the asset id, the hidden folder's identity.
constexpr JournalKind kSealJournal{"seal-", ".journal", "ZDSEAL2\n", 3};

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
                                               const std::string& id) {
  const std::string_view storage_folder = archive ? archive::storage_folder(*archive) : std::string_view();
  auto assets = archive::AssetsFolder::open_for_work(root, storage_folder, archive ? archive->id : std::string());
  if (!assets) return fail(std::move(assets.error()));
  const std::string name = building_name(id);
  if (auto made = assets->make_folder(name); !made) return fail(std::move(made.error()));
  FileDescriptor building = open_folder_below(assets->descriptor(), name);
  struct stat made {};
  if (!building.valid() || ::fstat(building.get(), &made) != 0) return fail(last_system_error_text());
  const fs::path storage_root = storage_folder.empty() ? root : fs::path(storage_folder) / archive::kStorageFolderName;
  const auto data_dir = app_data_dir();
  const auto journal =
      data_dir ? write_journal(*data_dir, kSealJournal,
                               std::array<std::string, 3>{storage_root.native(), id, identity_text(identity_of(made))})
               : Result<fs::path>(fail(data_dir.error()));
  if (!journal) {
    ::unlinkat(assets->descriptor(), name.c_str(), AT_REMOVEDIR);
    return fail(journal.error());
  }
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

void remove_interrupted_seals(const fs::path& data_dir) {
  for (const Journal& journal : find_journals(data_dir, kSealJournal)) {
    if (journal.records.size() != 1) continue;
    const std::vector<std::string>& record = journal.records.front();
    const std::optional<FileIdentity> made = parse_identity(record[2]);
    if (!is_safe_id(record[1]) || !made) continue;
    const FileDescriptor storage = open_folders_below(record[0], {});
    // Its drive away: a later start settles it.
    if (!storage.valid()) continue;
    const FileDescriptor assets = open_folder_below(storage.get(), archive::kAssetsFolderName);
    if (!assets.valid() || remove_if_made(assets.get(), building_name(record[1]), *made)) {
      drop_journal(journal.file);
    }
  }
}

}  // namespace zd::seal
