/*
 * Declares the anchor command factories; each checks its arguments and returns a body to run
 * later.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> verify_anchor_command(const CommandArgs& args, App& app);
Result<CommandBody> sign_anchor_payload_command(const CommandArgs& args, App& app);
Result<CommandBody> record_pending_anchor_command(const CommandArgs& args, App& app);

}  // namespace zd
