/*
 * Declares the commands that report and change the Archive folder.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> archive_location_command(const CommandArgs& args, App& app);
Result<CommandBody> choose_archive_folder_command(const CommandArgs& args, App& app);

}  // namespace zd
