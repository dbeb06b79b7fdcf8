/*
 * Declares the command that imports a browser Archive backup zip.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> import_browser_backup_command(const CommandArgs& args, App& app);

}  // namespace zd
