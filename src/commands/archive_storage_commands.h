#pragma once

#include "commands/command.h"

namespace zd {

// Where an Archive keeps its packages and its originals.
Result<CommandBody> set_archive_storage_command(const CommandArgs& args, App& app);
Result<CommandBody> choose_archive_folder_for_command(const CommandArgs& args, App& app);
Result<CommandBody> set_archive_originals_folder_command(const CommandArgs& args, App& app);

}  // namespace zd
