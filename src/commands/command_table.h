#pragma once

#include <span>

#include "commands/command.h"

namespace zd {

// Every built command, in the order the dispatcher tests them.
std::span<const CommandEntry> command_table();

}  // namespace zd
