/*
 * Declares the commands that create and update collections and Archives, and delete Archives.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> create_collection_command(const CommandArgs& args, App& app);
Result<CommandBody> update_collection_command(const CommandArgs& args, App& app);
Result<CommandBody> create_archive_command(const CommandArgs& args, App& app);
Result<CommandBody> update_archive_command(const CommandArgs& args, App& app);
Result<CommandBody> delete_archive_command(const CommandArgs& args, App& app);

}  // namespace zd
