#include "commands/listing_commands.h"

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/listing_upkeep.h"
#include "archive/record_writer.h"

namespace zd {

Result<std::string> list_local_archive() {
  auto root = archive::archive_root();
  if (!root) return fail(std::move(root.error()));
  archive::remove_previews(*root);
  auto before_upkeep = archive::snapshot_index(*root);
  if (!before_upkeep) return fail(std::move(before_upkeep.error()));
  archive::migrate_legacy_originals(*root, *before_upkeep);
  if (auto migrated = archive::snapshot_index(*root)) archive::install_welcome_sample(*root, *migrated);
  auto index = archive::snapshot_index(*root);
  if (!index) return fail(std::move(index.error()));
  return archive::answer_json(*index);
}

Result<CommandBody> list_local_archive_command(const CommandArgs&, App&) { return list_local_archive; }

}  // namespace zd
