/*
 * Builds the two Archive-folder command bodies. One answers the current Archive root as JSON text,
 * and the other lets the user pick a folder and switches the Archive to it. The switch runs its
 * steps in order: it checks the folder, refuses a backup, creates the folder, holds it, writes the
 * location file and brings the catalogue up to date. It stops at the first step that fails and
 * answers with that step's error.
 */
#include "commands/archive_root_commands.h"

#include "archive/archive_lock.h"
#include "archive/archive_root.h"
#include "archive/catalogue_upkeep.h"
#include "archive/storage_locations.h"
#include "backup/backup_check.h"
#include "base/system_error.h"
#include "commands/answers.h"
#include "platform/dialogs.h"
#include "util/app_data_dir.h"
#include "util/xdg_folders.h"

namespace zd {
namespace {

constexpr std::string_view kBackupNotArchiveText =
    "This folder is an Archive backup, so it cannot be the Archive folder. Choose another folder.";

}  // namespace

Result<CommandBody> archive_location_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    return path_answer(*root);
  };
}

Result<CommandBody> choose_archive_folder_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    auto chosen = pick_path(app.dialogs, app.read_allow_list, PickTarget::kFolder, "Choose an Archive folder");
    if (!chosen) return fail(std::move(chosen.error()));
    // A cancelled dialog answers null, not an error.
    if (!*chosen) return std::string(kNullAnswer);
    const std::filesystem::path& folder = **chosen;
    if (auto valid = archive::validate_archive_folder(folder, home_folder()); !valid) {
      return fail(std::move(valid.error()));
    }
    // Its index.json and receipt are the backup's: an Archive there would change them and break the backup.
    if (backup::holds_backup_receipt(folder)) return fail(std::string(kBackupNotArchiveText));
    // Created before it is held, and held before the location file names it, so a folder another
    // program holds is never recorded.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(system_error_text(ec));
    if (auto held = archive::follow_archive_folder(folder); !held) return fail(std::move(held.error()));
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    if (auto written = archive::write_archive_location(*data_dir, folder); !written) {
      return fail(std::move(written.error()));
    }
    if (auto kept_up = archive::keep_up_catalogue(folder); !kept_up) return fail(std::move(kept_up.error()));
    return path_answer(folder);
  };
}

}  // namespace zd
