/*
 * Declares the factory for the seal_media_file command body.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> seal_media_file_command(const CommandArgs& args, App& app);

}  // namespace zd
