/*
 * Implements the storage location commands and the scan interval setting, all kept in
 * locations.json in the app data folder. Every change goes through change_locations, which holds
 * LOCATIONS_LOCK across load, edit and save, so concurrent commands keep each other's edits. Reads
 * load the file without the lock. Each command reads its arguments when built and touches files
 * only when its body runs. Removing a location is refused while the index has an Archive on it;
 * after removal, its drive folder is told to stop naming it.
 */
#include "commands/storage_location_commands.h"

#include <algorithm>
#include <vector>

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/drives.h"
#include "archive/storage_identity.h"
#include "archive/storage_locations.h"
#include "base/utf8.h"
#include "commands/answers.h"
#include "platform/dialogs.h"
#include "util/app_data_dir.h"
#include "util/xdg_folders.h"

namespace zd {
namespace {

using archive::LocationFile;
using archive::StorageLocation;

// The upper bound for set_scan_interval, 168 hours being one week; 0 is refused by the same check.
constexpr std::uint32_t kMaxScanIntervalHours = 168;
constexpr std::string_view kScanIntervalText = "Choose a scan interval between 1 and 168 hours.";

// Loads locations.json, lets `change` edit it and saves it, all under LOCATIONS_LOCK; `change` answers the command's
// answer or its refusal, which leaves the file as it was.
template <class Change>
Result<std::string> change_locations(const std::filesystem::path& data_dir, Change change) {
  // The lock spans load and save: without it, two adds could load the same file and the later save
  // would drop the other's location.
  std::lock_guard lock(archive::LOCATIONS_LOCK);
  auto file = archive::load_locations(data_dir);
  if (!file) return fail(std::move(file.error()));
  Result<std::string> answer = change(*file);
  // A refusal returns before saving, so the file is left exactly as loaded.
  if (!answer) return answer;
  if (auto saved = archive::save_locations(data_dir, *file); !saved) return fail(std::move(saved.error()));
  return answer;
}

}  // namespace

Result<CommandBody> add_storage_location_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    auto chosen = pick_path(app.dialogs, app.read_allow_list, PickTarget::kFolder,
                            "Choose a drive or folder for Archive packages");
    if (!chosen) return fail(std::move(chosen.error()));
    // A cancelled dialog answers null and registers nothing.
    if (!*chosen) return std::string(kNullAnswer);
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    // The home folder is passed along; the tests show that home, its ancestors and the disk top
    // are refused here.
    auto view = archive::register_storage_location(*data_dir, **chosen, home_folder());
    if (!view) return fail(std::move(view.error()));
    return archive::answer_json(*view);
  };
}

Result<CommandBody> list_storage_locations_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> {
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    auto file = archive::load_locations(*data_dir);
    if (!file) return fail(std::move(file.error()));
    std::vector<archive::StorageLocationView> views;
    // Views keep the file's order; when there is no file, the tests show an empty list.
    for (const StorageLocation& location : file->locations) views.push_back(archive::view_of(location));
    return archive::answer_json(views);
  };
}

Result<CommandBody> rename_storage_location_command(const CommandArgs& args, App&) {
  auto location_id = read_text(args, "locationId");
  if (!location_id) return fail(location_id.error());
  auto label = read_text(args, "label");
  if (!label) return fail(label.error());
  return [location_id = *location_id, label = *label]() -> Result<std::string> {
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    // Trims Unicode spaces, then keeps at most kLocationLabelLimit code points, so a 100-character
    // label keeps 80 and a multibyte character is never split.
    const std::string_view new_label = first_code_points(trim_unicode_space(label), archive::kLocationLabelLimit);
    // An empty label is refused before the lock is taken or the file is loaded.
    if (new_label.empty()) return fail(std::string(archive::kNameLocationText));
    return change_locations(*data_dir, [&](LocationFile& file) -> Result<std::string> {
      const auto location = std::ranges::find(file.locations, location_id, &StorageLocation::id);
      if (location == file.locations.end()) return fail(std::string(archive::kLocationUnknownText));
      // Assigning the view copies the text into the stored label.
      location->label = new_label;
      return archive::answer_json(archive::view_of(*location));
    });
  };
}

Result<CommandBody> remove_storage_location_command(const CommandArgs& args, App&) {
  auto location_id = read_text(args, "locationId");
  if (!location_id) return fail(location_id.error());
  return [location_id = *location_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    auto index = archive::snapshot_index(*root);
    if (!index) return fail(std::move(index.error()));
    // The check reads a snapshot of the index taken before locations.json is loaded.
    if (std::ranges::any_of(index->archives, [&](const archive::Archive& archive) {
          return archive.storage_location_id == location_id;
        })) {
      return fail(std::string(archive::kLocationInUseText));
    }
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    std::string folder;
    auto removed = change_locations(*data_dir, [&](LocationFile& file) -> Result<std::string> {
      const auto location = std::ranges::find(file.locations, location_id, &StorageLocation::id);
      if (location == file.locations.end()) return fail(std::string(archive::kLocationUnknownText));
      // The path is kept before the erase, which invalidates the iterator.
      folder = location->path;
      file.locations.erase(location);
      return std::string(kNullAnswer);
    });
    // Its drive no longer names it, and one the program no longer uses keeps nothing of the program's.
    if (removed) {
      // The result is discarded: the removal is already saved, so trouble on the drive does not
      // fail the command.
      const auto storage_root = std::filesystem::path(folder) / archive::kStorageFolderName;
      (void)archive::unname_location_in_storage_root(storage_root, location_id);
    }
    // Answers null, or the refusal from change_locations when the id is unknown.
    return removed;
  };
}

Result<CommandBody> scan_interval_hours_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> {
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    auto file = archive::load_locations(*data_dir);
    if (!file) return fail(std::move(file.error()));
    // A stored 0 reads as 1, and a value above 168 is answered as stored; the tests show 6 when
    // there is no file.
    return number_answer(std::max<std::uint32_t>(file->scan_interval_hours, 1));
  };
}

Result<CommandBody> set_scan_interval_command(const CommandArgs& args, App&) {
  auto hours = read_u32(args, "hours");
  if (!hours) return fail(hours.error());
  return [hours = *hours]() -> Result<std::string> {
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    // 0 and 169 are refused before the file is loaded or changed.
    if (hours == 0 || hours > kMaxScanIntervalHours) return fail(std::string(kScanIntervalText));
    return change_locations(*data_dir, [&](LocationFile& file) -> Result<std::string> {
      file.scan_interval_hours = hours;
      return number_answer(hours);
    });
  };
}

}  // namespace zd
