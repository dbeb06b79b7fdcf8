#pragma once

#include <string>

#include "commands/command.h"

namespace zd {

class KeyStore;

// The whole catalogue in the answer layout, after the upkeep every listing does (the key store serves the
// migration of legacy plain originals).
Result<std::string> list_local_archive(KeyStore& key_store);

Result<CommandBody> list_local_archive_command(const CommandArgs& args, App& app);

}  // namespace zd
