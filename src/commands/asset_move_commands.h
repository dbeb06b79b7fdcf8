#pragma once

#include "commands/command.h"

namespace zd {

// Moving sealed assets into another Archive, with progress events or without.
Result<CommandBody> move_assets_to_archive_command(const CommandArgs& args, App& app);
Result<CommandBody> move_assets_command(const CommandArgs& args, App& app);

}  // namespace zd
