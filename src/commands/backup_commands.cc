/*
 * Implements the backup and restore commands, each of which opens a folder dialog when it runs.
 * back_up and restore share one order: pick the folder, answer null on cancel, find the Archive
 * root, then write or read the backup. back_up also refuses an unsafe scope id, but only after the
 * dialog. The command makers read their ids up front and capture them by value in the returned
 * body, which holds App by reference.
 */
#include "commands/backup_commands.h"

#include <optional>

#include "archive/archive_root.h"
#include "archive/collections.h"
#include "archive/package_dirs.h"
#include "backup/backup_room.h"
#include "backup/backup_writer.h"
#include "backup/restore.h"
#include "commands/answers.h"
#include "platform/dialogs.h"
#include "util/safe_id.h"

namespace zd {
namespace {

constexpr std::string_view kBackupArchiveTitle = "Backup this Archive";
constexpr std::string_view kBackupPackageTitle = "Backup this package";
constexpr std::string_view kRestoreTitle = "Restore an Archive backup";

// The scope's id, when it has one, is checked only after the folder was chosen, as the dialog comes first.
struct IdCheck {
  // Empty when the scope has no id to check, as for a collection.
  std::optional<std::string> id{};
  // The text answered when id is present but unsafe.
  std::string_view refusal{};
};

Result<std::string> back_up(App& app, std::string_view title, backup::BackupScope scope, const IdCheck& check) {
  auto chosen = pick_path(app.dialogs, app.read_allow_list, PickTarget::kFolder, std::string(title));
  if (!chosen) return fail(std::move(chosen.error()));
  // A cancelled dialog gives an empty choice, answered as null without touching the Archive.
  if (!*chosen) return std::string(kNullAnswer);
  auto root = archive::archive_root();
  if (!root) return fail(std::move(root.error()));
  if (check.id && !is_safe_id(*check.id)) return fail(std::string(check.refusal));
  auto written = backup::write_backup(app.key_store, *root, **chosen, scope);
  // The error is turned into text using the root, the chosen folder and the scope.
  if (!written) return fail(backup::backup_failure_text(std::move(written.error()), *root, **chosen, scope));
  return path_answer(**chosen);
}

Result<std::string> restore(App& app, const std::optional<std::string>& archive_id) {
  auto chosen = pick_path(app.dialogs, app.read_allow_list, PickTarget::kFolder, std::string(kRestoreTitle));
  if (!chosen) return fail(std::move(chosen.error()));
  if (!*chosen) return std::string(kNullAnswer);
  auto root = archive::archive_root();
  if (!root) return fail(std::move(root.error()));
  auto restored = backup::restore_backup(app.key_store, *root, **chosen, archive_id);
  if (!restored) return fail(std::move(restored.error()));
  // The answer is the number restore_backup returned; the dispatcher test sees 1 and then 0.
  return number_answer(*restored);
}

}  // namespace

Result<CommandBody> backup_archive_command(const CommandArgs& args, App& app) {
  auto archive_id = read_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  return [&app, archive_id = *archive_id]() {
    return back_up(app, kBackupArchiveTitle, {.archive_id = archive_id}, {archive_id, archive::kArchiveUnknownText});
  };
}

Result<CommandBody> backup_archive_asset_command(const CommandArgs& args, App& app) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  return [&app, asset_id = *asset_id]() {
    return back_up(app, kBackupPackageTitle, {.asset_id = asset_id}, {asset_id, archive::kPackageNotInArchiveText});
  };
}

Result<CommandBody> backup_archive_collection_command(const CommandArgs& args, App& app) {
  auto collection_id = read_optional_text(args, "collectionId");
  if (!collection_id) return fail(collection_id.error());
  return [&app, collection_id = *collection_id]() {
    // No check: any collection id, or none, goes straight into the scope.
    return back_up(app, kBackupArchiveTitle, {.collection_id = collection_id}, {});
  };
}

Result<CommandBody> restore_archive_command(const CommandArgs& args, App& app) {
  auto archive_id = read_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  return [&app, archive_id = *archive_id]() { return restore(app, archive_id); };
}

Result<CommandBody> restore_archive_collection_command(const CommandArgs&, App& app) {
  // No arguments are read; nullopt restores without naming an Archive.
  return [&app]() { return restore(app, std::nullopt); };
}

}  // namespace zd
