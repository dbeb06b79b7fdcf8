/*
 * Declares the commands that open, compare or preview a sealed asset's original by its asset id.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> open_sealed_file_command(const CommandArgs& args, App& app);
Result<CommandBody> compare_with_original_command(const CommandArgs& args, App& app);
Result<CommandBody> open_original_preview_command(const CommandArgs& args, App& app);

}  // namespace zd
