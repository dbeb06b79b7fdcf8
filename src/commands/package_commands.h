/*
 * Declares the two proof package commands, which build deferred bodies from page arguments and the
 * App.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> export_proof_package_command(const CommandArgs& args, App& app);
Result<CommandBody> verify_proof_package_command(const CommandArgs& args, App& app);

}  // namespace zd
