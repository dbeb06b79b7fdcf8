/*
 * Declares the create, update and delete library commands, each returning a body to run later.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> create_library_command(const CommandArgs& args, App& app);
Result<CommandBody> update_library_command(const CommandArgs& args, App& app);
Result<CommandBody> delete_library_command(const CommandArgs& args, App& app);

}  // namespace zd
