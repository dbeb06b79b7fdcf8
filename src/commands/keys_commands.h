/*
 * Declares the three key commands, each returning a body to be run later.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> desktop_device_command(const CommandArgs& args, App& app);
Result<CommandBody> replace_signing_key_command(const CommandArgs& args, App& app);
Result<CommandBody> signing_key_status_command(const CommandArgs& args, App& app);

}  // namespace zd
