/*
 * Declares the factory for the scan_originals command body.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> scan_originals_command(const CommandArgs& args, App& app);

}  // namespace zd
