/*
 * Declares four commands: edit one asset's title and description, delete an asset, and read or
 * edit the Archive's tags file.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> update_archive_asset_meta_command(const CommandArgs& args, App& app);
Result<CommandBody> delete_archive_asset_command(const CommandArgs& args, App& app);
Result<CommandBody> read_archive_tags_command(const CommandArgs& args, App& app);
Result<CommandBody> update_archive_tags_command(const CommandArgs& args, App& app);

}  // namespace zd
