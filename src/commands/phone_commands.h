/*
 * Declares the three phone transfer commands, each built from page arguments and the shared App.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> pick_phone_transfer_command(const CommandArgs& args, App& app);
Result<CommandBody> import_phone_transfer_command(const CommandArgs& args, App& app);
Result<CommandBody> remove_transfer_files_command(const CommandArgs& args, App& app);

}  // namespace zd
