#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> choose_qvrproof_command(const CommandArgs& args, App& app);
Result<CommandBody> verify_qvrproof_command(const CommandArgs& args, App& app);
Result<CommandBody> extract_qvrproof_command(const CommandArgs& args, App& app);
Result<CommandBody> export_qvrproof_command(const CommandArgs& args, App& app);
// Stops every key derivation of a proof file that a command runs now (ProofUnlocks).
Result<CommandBody> stop_proof_unlocks_command(const CommandArgs& args, App& app);

}  // namespace zd
