#pragma once

#include <string>

#include "commands/command.h"

namespace zd {

// The whole catalogue in the answer layout, after the upkeep every listing does.
Result<std::string> list_local_archive();

Result<CommandBody> list_local_archive_command(const CommandArgs& args, App& app);

}  // namespace zd
