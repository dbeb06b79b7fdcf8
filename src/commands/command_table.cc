/*
 * Builds the one table of commands the program answers: each entry pairs the name the page sends
 * with its wrapper, and marks with a work kind the commands a quit would cut off. dispatch_command
 * finds an entry by exact name with std::ranges::find, so the first entry with a name is the one
 * that runs. For a marked entry, RunningWork counts its kind from dispatch until the page is
 * answered; every other entry keeps the default kNone and is not counted.
 */
#include "commands/command_table.h"

#include <vector>

#include "commands/anchor_commands.h"
#include "commands/archive_root_commands.h"
#include "commands/archive_storage_commands.h"
#include "commands/asset_commands.h"
#include "commands/asset_move_commands.h"
#include "commands/backup_commands.h"
#include "commands/browser_import_commands.h"
#include "commands/certificate_commands.h"
#include "commands/collection_commands.h"
#include "commands/keys_commands.h"
#include "commands/library_commands.h"
#include "commands/listing_commands.h"
#include "commands/media_commands.h"
#include "commands/original_commands.h"
#include "commands/package_commands.h"
#include "commands/phone_commands.h"
#include "commands/proof_commands.h"
#include "commands/scan_commands.h"
#include "commands/seal_commands.h"
#include "commands/storage_location_commands.h"

namespace zd {

// The vector is a function-local static, so it is built once, on the first call, with the
// language's thread-safe initialisation, and every later call returns a view of that same storage.
std::span<const CommandEntry> command_table() {
  // Order matters only for which of two entries with one name would win, and no two names here are
  // the same. Twelve entries carry a work kind: three backups, four moves, two imports, one seal
  // and two restores. choose_archive_folder_for counts as a move because it carries an Archive's
  // packages to the chosen folder, as drive_away_test shows, while choose_archive_folder carries
  // no kind.
  static const std::vector<CommandEntry> commands = {
      {"select_media", select_media_command},
      {"inspect_media", inspect_media_command},
      {"verify_anchor", verify_anchor_command},
      {"scan_originals", scan_originals_command},
      {"create_library", create_library_command},
      {"update_library", update_library_command},
      {"delete_library", delete_library_command},
      {"create_archive", create_archive_command},
      {"update_archive", update_archive_command},
      {"delete_archive", delete_archive_command},
      {"choose_suspect", choose_suspect_command},
      {"backup_archive", backup_archive_command, WorkKind::kBackup},
      {"desktop_device", desktop_device_command},
      {"archive_location", archive_location_command},
      {"open_sealed_file", open_sealed_file_command},
      {"extract_qvrproof", extract_qvrproof_command},
      {"set_scan_interval", set_scan_interval_command},
      {"select_media_many", select_media_many_command},
      {"read_archive_tags", read_archive_tags_command},
      {"create_collection", create_collection_command},
      {"update_collection", update_collection_command},
      {"scan_interval_hours", scan_interval_hours_command},
      {"set_archive_storage", set_archive_storage_command, WorkKind::kMove},
      {"update_archive_tags", update_archive_tags_command},
      {"sign_anchor_payload", sign_anchor_payload_command},
      {"replace_signing_key", replace_signing_key_command},
      {"pick_phone_transfer", pick_phone_transfer_command},
      {"add_storage_location", add_storage_location_command},
      {"delete_archive_asset", delete_archive_asset_command},
      {"backup_archive_asset", backup_archive_asset_command, WorkKind::kBackup},
      {"export_proof_package", export_proof_package_command},
      {"verify_proof_package", verify_proof_package_command},
      {"save_certificate_pdf", save_certificate_pdf_command},
      {"choose_archive_folder", choose_archive_folder_command},
      {"compare_with_original", compare_with_original_command},
      {"open_original_preview", open_original_preview_command},
      {"record_pending_anchor", record_pending_anchor_command},
      {"refresh_video_posters", refresh_video_posters_command},
      {"import_browser_backup", import_browser_backup_command, WorkKind::kImport},
      {"import_phone_transfer", import_phone_transfer_command, WorkKind::kImport},
      {"remove_transfer_files", remove_transfer_files_command},
      {"list_storage_locations", list_storage_locations_command},
      {"move_assets_to_archive", move_assets_to_archive_command, WorkKind::kMove},
      {"rename_storage_location", rename_storage_location_command},
      {"remove_storage_location", remove_storage_location_command},
      {"choose_archive_folder_for", choose_archive_folder_for_command, WorkKind::kMove},
      {"update_archive_asset_meta", update_archive_asset_meta_command},
      {"backup_archive_collection", backup_archive_collection_command, WorkKind::kBackup},
      {"set_archive_originals_folder", set_archive_originals_folder_command},
      {"list_local_archive", list_local_archive_command},
      {"move_assets", move_assets_command, WorkKind::kMove},
      {"signing_key_status", signing_key_status_command},
      {"seal_media_file", seal_media_file_command, WorkKind::kSeal},
      {"restore_archive", restore_archive_command, WorkKind::kRestore},
      {"export_qvrproof", export_qvrproof_command},
      {"choose_qvrproof", choose_qvrproof_command},
      {"verify_qvrproof", verify_qvrproof_command},
      {"restore_archive_collection", restore_archive_collection_command, WorkKind::kRestore},
      {"stop_proof_unlocks", stop_proof_unlocks_command},
  };
  // The span views the static vector, so it stays valid for the rest of the program and the table
  // is never copied.
  return commands;
}

}  // namespace zd
