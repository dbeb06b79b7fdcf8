/*
 * Declares the six storage location and scan interval command factories. Each reads its arguments
 * and answers a body to run or an argument refusal.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> add_storage_location_command(const CommandArgs& args, App& app);
Result<CommandBody> list_storage_locations_command(const CommandArgs& args, App& app);
Result<CommandBody> rename_storage_location_command(const CommandArgs& args, App& app);
Result<CommandBody> remove_storage_location_command(const CommandArgs& args, App& app);
Result<CommandBody> scan_interval_hours_command(const CommandArgs& args, App& app);
Result<CommandBody> set_scan_interval_command(const CommandArgs& args, App& app);

}  // namespace zd
