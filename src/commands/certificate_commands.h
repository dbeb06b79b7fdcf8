/*
 * Declares the command that saves a certificate PDF chosen by the user.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> save_certificate_pdf_command(const CommandArgs& args, App& app);

}  // namespace zd
