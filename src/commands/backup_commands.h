/*
 * Declares five commands: back up an Archive, one asset or a collection into a chosen folder, and
 * restore from such a folder.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> backup_archive_command(const CommandArgs& args, App& app);
Result<CommandBody> backup_archive_asset_command(const CommandArgs& args, App& app);
Result<CommandBody> backup_archive_collection_command(const CommandArgs& args, App& app);
Result<CommandBody> restore_archive_command(const CommandArgs& args, App& app);
Result<CommandBody> restore_archive_collection_command(const CommandArgs& args, App& app);

}  // namespace zd
