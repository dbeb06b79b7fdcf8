#pragma once

#include <string>

#include "commands/command.h"
#include "proof_format/src/lib/reader.h"

namespace zd {

class KeyStore;

// The whole catalogue in the answer layout, after the upkeep every listing does (the key store serves the
// migration of legacy plain originals). Where the page asked for it, a large catalogue's first screen
// (archive/first_screen.h) goes ahead through `first_part` as soon as the catalogue the answer holds is known. The
// migration derives the originals' keys as `derivation` allows.
Result<std::string> list_local_archive(
    KeyStore& key_store, const FirstPart& first_part = {},
    const proof_format::KeyDerivation& derivation = {.max_iterations = proof_format::kMaxUnwatchedIterations});

Result<CommandBody> list_local_archive_command(const CommandArgs& args, App& app);

}  // namespace zd
